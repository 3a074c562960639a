#include "WaveFormatNames.h"

#include "audio/PlaybackFormat.h"

#include <array>
#include <cstdio>
#include <utility>

namespace tesmira::audio
{
namespace
{
// The registered tags that turn up in WAV files in the wild: telephone systems, voice mail,
// editors and broadcast recorders.
constexpr std::array<std::pair<std::uint16_t, const char*>, 21> kTagNames{{
    {0x0001, "PCM"},
    {0x0002, "MS ADPCM"},
    {0x0003, "IEEE float"},
    {0x0006, "A-law"},
    {0x0007, "mu-law"},
    {0x0010, "OKI ADPCM"},
    {0x0011, "IMA ADPCM"},
    {0x0014, "G.723 ADPCM"},
    {0x0017, "Dialogic OKI ADPCM"},
    {0x0020, "Yamaha ADPCM"},
    {0x0022, "DSP Group TrueSpeech"},
    {0x0031, "GSM 6.10"},
    {0x0040, "G.721 ADPCM"},
    {0x0042, "G.723.1"},
    {0x0045, "G.726 ADPCM"},
    {0x0050, "MPEG"},
    {0x0055, "MPEG Layer 3 in WAV"},
    {0x0064, "G.726 ADPCM"},
    {0x0065, "G.722 ADPCM"},
    {0x00FF, "AAC"},
    {0xFFFE, "extensible"},
}};

std::string Hex(std::uint16_t tag)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(tag));
    return text;
}
} // namespace

std::string WaveFormatTagName(std::uint16_t tag)
{
    for (const auto& [known, name] : kTagNames)
        if (known == tag)
            return name;
    return "unknown";
}

std::string DescribeWaveFormat(const CWaveFileReader& reader)
{
    const std::uint16_t tag = reader.FormatTag();
    std::string name = WaveFormatTagName(tag);
    if (tag == kWaveFormatExtensible)
    {
        const std::uint16_t sub = EffectiveFormatTag(reader);
        name += sub == tag ? std::string(" without a sub-format") : ": " + WaveFormatTagName(sub);
    }
    return Hex(tag) + " (" + name + ")";
}

std::string CannotPlayText(const std::string& path, const CWaveFileReader& reader)
{
    std::string format = DescribeWaveFormat(reader);
    // PCM or float of a width no device takes: the width is what is wrong, so it is named.
    const std::uint16_t stored = EffectiveFormatTag(reader);
    if (stored == kWaveFormatPcm || stored == kWaveFormatIeeeFloat)
        format.insert(format.size() - 1, ", " + std::to_string(reader.BitsPerSample()) + " bit");
    return path + ": format " + format + " cannot be played";
}

} // namespace tesmira::audio
