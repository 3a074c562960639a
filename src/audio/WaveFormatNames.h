#pragma once
// What a WAV file's format tag stands for, in the words a user meets in the tool's `info` and in the
// message for a file that cannot be played: "0x0006 (A-law)", "0xFFFE (extensible: PCM)".

#include "audio/CWaveFileReader.h"

#include <cstdint>
#include <string>

namespace tesmira::audio
{

// The name of a format tag ("PCM", "IEEE float", "IMA ADPCM"); "unknown" for a tag not listed.
std::string WaveFormatTagName(std::uint16_t tag);

// The open file's tag in hex with its name; an extensible file names its sub-format.
std::string DescribeWaveFormat(const CWaveFileReader& reader);

// "<path>: format 0x0055 (MPEG Layer 3 in WAV) cannot be played"; PCM and float name their width,
// "format 0x0001 (PCM, 12 bit)".
std::string CannotPlayText(const std::string& path, const CWaveFileReader& reader);

} // namespace tesmira::audio
