#pragma once
// The sum of the two sides of a call as one recording: what the microphone hears and what the
// loudspeaker plays (the far end, read from the monitor of its sink), both 16-bit signed samples.
// Kept apart from the libpulse calls so the arithmetic is tested with plain numbers.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tesmira::platform
{

// One sample of the sum: clamped to -32768..32767, never wrapped (two loud sides give a flat top, not
// a jump to the other extreme).
constexpr std::int16_t SaturatedSum(std::int16_t near, std::int16_t far)
{
    const int sum = int{near} + int{far};
    return static_cast<std::int16_t>(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
}

// Adds `far` into `near` sample by sample (saturating); the spans have the same length.
void MixFarEndInto(std::span<std::int16_t> near, std::span<const std::int16_t> far);

// The same on raw little-endian bytes as the server delivers them: `bytes` bytes at each pointer,
// a whole number of 16-bit samples.
void MixFarEndBytes(unsigned char* near, const unsigned char* far, std::size_t bytes);

} // namespace tesmira::platform
