// What a file is by its first bytes, as the window's Open and `tesmira play` decide it.

#include "conversion/SoundFileKind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesmira::conversion
{
namespace
{

// The bytes of a literal, the zero bytes inside it included.
template <std::size_t N> std::vector<std::uint8_t> Bytes(const char (&text)[N])
{
    // N counts the terminating zero, so N - 1 drops it: "RIFF" has N = 5 and gives 4 bytes. The
    // length comes from the array type because a strlen would stop at the first \x00 inside a
    // header.
    return {text, text + N - 1};
}

TEST(SoundFileKind, TheFirstBytesNameTheKind)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> head;
        SoundFileKind kind;
    };
    // A hex escape swallows every hex digit after it, so literals are split where the next letter
    // is A or f, as in "AVI" and "ftyp"; the W of "WAVE" needs no split. The ADTS and MP3 rows
    // differ in the two layer bits of the second byte (mask 0x06): 0xF1 and 0xF9 have 00, 0xFB and
    // 0xF3 have 01.
    const std::vector<Case> cases = {
        {"empty", {}, SoundFileKind::Empty},
        {"RIFF WAVE", Bytes("RIFF\x24\x00\x00\x00WAVEfmt "), SoundFileKind::RiffWave},
        {"RF64 WAVE", Bytes("RF64\xFF\xFF\xFF\xFFWAVEds64"), SoundFileKind::RiffWave},
        {"BW64 WAVE", Bytes("BW64\xFF\xFF\xFF\xFFWAVEds64"), SoundFileKind::RiffWave},
        {"RIFF AVI",
         Bytes("RIFF\x24\x00\x00\x00"
               "AVI LIST"),
         SoundFileKind::Other},
        {"FLAC", Bytes("fLaC\x00\x00\x00\x22"), SoundFileKind::Flac},
        {"Ogg", Bytes("OggS\x00\x02\x00\x00"), SoundFileKind::Ogg},
        {"M4A",
         Bytes("\x00\x00\x00\x20"
               "ftypM4A "),
         SoundFileKind::Mpeg4},
        {"WMA",
         {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C},
         SoundFileKind::Asf},
        {"ADTS AAC", {0xFF, 0xF1, 0x50, 0x80}, SoundFileKind::AdtsAac},
        {"ADTS AAC MPEG-2", {0xFF, 0xF9, 0x50, 0x80}, SoundFileKind::AdtsAac},
        // MPEG audio frames (layer III: 01) and an ID3 tag are left to the MP3 frame search.
        {"MPEG-1 layer III", {0xFF, 0xFB, 0x90, 0x64}, SoundFileKind::Other},
        {"MPEG-2 layer III", {0xFF, 0xF3, 0x90, 0x64}, SoundFileKind::Other},
        {"ID3 tag", Bytes("ID3\x03\x00\x00\x00\x00\x00\x10"), SoundFileKind::Other},
        {"text", Bytes("just some text"), SoundFileKind::Other},
        {"short RIFF", Bytes("RIFF"), SoundFileKind::Other},
    };
    // The "empty" row passes size 0 and possibly a null pointer, so KindOfContent must check the
    // size before it reads. EXPECT_EQ lets the loop go on after a mismatch, and the name tells
    // which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(KindOfContent(c.head.data(), c.head.size()), c.kind) << c.name;
}

TEST(SoundFileKind, OnlyTheKindsNothingPlaysHaveARefusalText)
{
    EXPECT_EQ(UnplayableKindText(SoundFileKind::Mpeg4), "an MPEG-4 audio file (M4A/AAC)");
    EXPECT_EQ(UnplayableKindText(SoundFileKind::Asf), "a Windows Media file (WMA)");
    EXPECT_EQ(UnplayableKindText(SoundFileKind::AdtsAac), "an AAC audio stream");
    EXPECT_EQ(UnplayableKindText(SoundFileKind::Empty), "an empty file");
    // Other has no refusal text because MP3 data is classed as Other above. The lists here are
    // written by hand, so a new kind must be added to one of them to be covered.
    for (const SoundFileKind kind :
         {SoundFileKind::RiffWave, SoundFileKind::Flac, SoundFileKind::Ogg, SoundFileKind::Other})
        EXPECT_EQ(UnplayableKindText(kind), "");
}

} // namespace
} // namespace tesmira::conversion
