#pragma once
// The line `record` and `play` keep rewriting on a terminal: the elapsed time as the window shows
// it and, while recording, the level of the last block as dBFS and a short meter.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tesmira::cli
{

// The meter spans this many dB below full scale, in this many characters.
inline constexpr double kMeterFloorDb = -60.0;
inline constexpr int kMeterWidth = 20;

// The peak of 16-bit little-endian samples in dB relative to full scale (0 for a sample at
// -32768); nullopt for no samples or silence.
std::optional<double> PeakDbfs(const std::uint8_t* bytes, std::size_t count);

// "M:SS.ss" alone, or with the level: "M:SS.ss  -12.3 dBFS [#########-----------]" (silence:
// "  -inf dBFS [--------------------]"). Every line with a level has the same length, so
// rewriting one over another leaves nothing of the old behind.
std::string ProgressLine(float seconds, bool withLevel, std::optional<double> levelDbfs);

} // namespace tesmira::cli
