// The sum of the microphone and the far end: exact inside the 16-bit range, clamped at its ends
// (never wrapped to the other sign), the same on the server's raw little-endian bytes.

#include "platform/pulse/FarEndMix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using tesmira::platform::MixFarEndBytes;
using tesmira::platform::MixFarEndInto;

struct MixCase
{
    std::int16_t near;
    std::int16_t far;
    std::int16_t mixed;
};

const MixCase kCases[] = {
    {0, 0, 0},
    {1000, -400, 600},
    {-1000, -2000, -3000},
    {32767, 0, 32767},
    {-32768, 0, -32768},
    {32767, -32768, -1},
    {20000, 20000, 32767},    // would wrap to -25536
    {32767, 1, 32767},        // one above the top
    {-20000, -20000, -32768}, // would wrap to 25536
    {-32768, -1, -32768},     // one below the bottom
    {32767, 32767, 32767},
    {-32768, -32768, -32768},
    {16383, 16384, 32767},    // exactly the top
    {-16384, -16384, -32768}, // exactly the bottom
};

TEST(FarEndMix, SumsSampleBySampleAndClampsAtBothEnds)
{
    std::vector<std::int16_t> near;
    std::vector<std::int16_t> far;
    for (const MixCase& c : kCases)
    {
        near.push_back(c.near);
        far.push_back(c.far);
    }
    MixFarEndInto(near, far);
    for (std::size_t i = 0; i < std::size(kCases); ++i)
        EXPECT_EQ(near[i], kCases[i].mixed) << kCases[i].near << " + " << kCases[i].far;
}

TEST(FarEndMix, RawLittleEndianBytesMixLikeSamplesEvenUnaligned)
{
    // One spare byte in front puts the samples on odd addresses.
    std::vector<unsigned char> near(1 + 2 * std::size(kCases));
    std::vector<unsigned char> far(1 + 2 * std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i)
    {
        const auto n = static_cast<std::uint16_t>(kCases[i].near);
        const auto f = static_cast<std::uint16_t>(kCases[i].far);
        near[1 + 2 * i] = static_cast<unsigned char>(n & 0xFF);
        near[2 + 2 * i] = static_cast<unsigned char>(n >> 8);
        far[1 + 2 * i] = static_cast<unsigned char>(f & 0xFF);
        far[2 + 2 * i] = static_cast<unsigned char>(f >> 8);
    }
    MixFarEndBytes(near.data() + 1, far.data() + 1, 2 * std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i)
    {
        const auto mixed =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(near[1 + 2 * i] | (near[2 + 2 * i] << 8)));
        EXPECT_EQ(mixed, kCases[i].mixed) << kCases[i].near << " + " << kCases[i].far;
    }
}

} // namespace
