#pragma once
// How the enhancement writes a processed value back as a sample: floor(x + 0.5), clipped to
// ±clipLevel (a whole number, at most 32767), so -32768 never comes out.

#include <cstdint>

namespace tesmira::enhance
{

inline std::int16_t RoundToSample(double value, double clipLevel)
{
    // Both limits are whole numbers, so clamping before the floor gives the same value as clipping
    // after it, and the clamped value converts to int exactly.
    double v = value + 0.5;
    v = v > clipLevel ? clipLevel : v;
    v = v < -clipLevel ? -clipLevel : v;
    const double truncated = static_cast<double>(static_cast<int>(v));
    return static_cast<std::int16_t>(truncated > v ? truncated - 1.0 : truncated);
}

} // namespace tesmira::enhance
