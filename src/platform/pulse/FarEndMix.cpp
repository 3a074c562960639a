/*
 * Adds one 16-bit sound stream into another in place, for sample spans and for raw little-endian
 * bytes, leaving the clamping of both to SaturatedSum.
 */
#include "FarEndMix.h"

#include <algorithm>

namespace tesmira::platform
{

void MixFarEndInto(std::span<std::int16_t> near, std::span<const std::int16_t> far)
{
    const std::size_t count = std::min(near.size(), far.size());
    for (std::size_t i = 0; i < count; ++i)
        near[i] = SaturatedSum(near[i], far[i]);
}

void MixFarEndBytes(unsigned char* near, const unsigned char* far, std::size_t bytes)
{
    // Byte by byte: the buffers need not be aligned for 16-bit access.
    for (std::size_t i = 0; i + 1 < bytes; i += 2)
    {
        // The low byte comes first: 0x34 0x12 reads as 0x1234, and 0xFF 0xFF becomes -1 through
        // the signed cast.
        const auto a = static_cast<std::int16_t>(static_cast<std::uint16_t>(near[i] | (near[i + 1] << 8)));
        const auto b = static_cast<std::int16_t>(static_cast<std::uint16_t>(far[i] | (far[i + 1] << 8)));
        const auto sum = static_cast<std::uint16_t>(SaturatedSum(a, b));
        near[i] = static_cast<unsigned char>(sum & 0xFF);
        near[i + 1] = static_cast<unsigned char>(sum >> 8);
    }
}

} // namespace tesmira::platform
