/*
 * Recognises a sound file by comparing its first bytes with known signatures at fixed offsets, and
 * words the kinds that cannot be played. The first test that matches decides. Each signature test
 * checks the length before it reads, so a head too short for one simply moves on to the next and
 * may end as Other.
 */
#include "SoundFileKind.h"

#include <array>
#include <cstring>

namespace tesmira::conversion
{
namespace
{
// The size test guards memcmp: "ftyp" at offset 4 needs 8 bytes, so a 6-byte head gives false and
// nothing is read.
bool StartsWith(const std::uint8_t* head, std::size_t size, std::size_t at, const char* text)
{
    const std::size_t length = std::strlen(text);
    return size >= at + length && std::memcmp(head + at, text, length) == 0;
}

// The header object's GUID that every ASF file starts with.
constexpr std::array<std::uint8_t, 16> kAsfHeaderGuid = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                         0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
} // namespace

SoundFileKind KindOfContent(const std::uint8_t* head, std::size_t size)
{
    if (size == 0)
        return SoundFileKind::Empty;
    // RIFF is a container that AVI files use too, so the form type at offset 8, after the tag and
    // a 4-byte size, has to match as well.
    if ((StartsWith(head, size, 0, "RIFF") || StartsWith(head, size, 0, "RF64") ||
         StartsWith(head, size, 0, "BW64")) &&
        StartsWith(head, size, 8, "WAVE"))
        return SoundFileKind::RiffWave;
    if (StartsWith(head, size, 0, "fLaC"))
        return SoundFileKind::Flac;
    if (StartsWith(head, size, 0, "OggS"))
        return SoundFileKind::Ogg;
    if (StartsWith(head, size, 4, "ftyp"))
        return SoundFileKind::Mpeg4;
    if (size >= kAsfHeaderGuid.size() && std::memcmp(head, kAsfHeaderGuid.data(), kAsfHeaderGuid.size()) == 0)
        return SoundFileKind::Asf;
    // ADTS: 12 sync bits, then layer 00, which no MPEG audio frame has.
    if (size >= 2 && head[0] == 0xFF && (head[1] & 0xF6) == 0xF0)
        return SoundFileKind::AdtsAac;
    // An MP3 frame beginning FF FB arrives here: 0xFB & 0xF6 is 0xF2, not 0xF0, because its layer
    // bits are set.
    return SoundFileKind::Other;
}

std::string UnplayableKindText(SoundFileKind kind)
{
    switch (kind)
    {
    case SoundFileKind::Empty:
        return "an empty file";
    case SoundFileKind::Mpeg4:
        return "an MPEG-4 audio file (M4A/AAC)";
    case SoundFileKind::Asf:
        return "a Windows Media file (WMA)";
    case SoundFileKind::AdtsAac:
        return "an AAC audio stream";
    default:
        return {};
    }
}

} // namespace tesmira::conversion
