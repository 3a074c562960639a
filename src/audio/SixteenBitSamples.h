#pragma once
// Wide samples (24- and 32-bit integers, 32-bit floats) as the 16-bit samples that the enhancement
// works on and the waveform view draws, and back. 8- and 16-bit samples are not converted here.

#include "audio/PlaybackFormat.h"

#include <cstddef>
#include <cstdint>

namespace tesmira::audio
{

// True for the kinds this file converts.
[[nodiscard]] bool IsWideSample(SampleKind kind);

// Writes the 16-bit value of each whole sample in `bytes` bytes of `data` to `out` (room for
// bytes ÷ sample width values) and returns how many it wrote. Integers keep their top 16 bits;
// floats become floor(x × 32768 + 0.5), clipped to ±32767 (not-a-number gives 0).
std::size_t ToSixteenBit(const std::uint8_t* data, std::size_t bytes, SampleKind kind, std::int16_t* out);

// Writes `count` 16-bit values back over the samples at `data`: integers get the value in their top
// 16 bits and zeros below, floats the value ÷ 32768.
void FromSixteenBit(const std::int16_t* samples, std::size_t count, SampleKind kind, std::uint8_t* data);

} // namespace tesmira::audio
