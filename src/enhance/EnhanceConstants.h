#pragma once
// Constants shared by the filter bank and the algorithm object.

namespace tesmira::enhance
{

// The filter bank's angles use these decimal values (not the full-precision ones), so that every
// build computes the same tables.
inline constexpr double kTwoPi = 6.28318530717958;
inline constexpr double kPi = 3.14159265358979;

// The prototype windows span eight blocks of M samples.
inline constexpr int kWindowBlocks = 8;

// Band counts the bank supports: powers of two up to 256, so that a step (M / 2 samples) fits the
// driver's working frame of 128 values.
inline constexpr int kMaxBands = 256;
inline constexpr int kWorkingFrame = 128;

[[nodiscard]] constexpr bool IsValidBandCount(int bands)
{
    return bands >= 2 && bands <= kMaxBands && (bands & (bands - 1)) == 0;
}

} // namespace tesmira::enhance
