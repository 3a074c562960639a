// The ring between the sound server's fragments and the capture blocks: what goes in comes out in
// order, whole frames only, and a consumer that stops taking never makes it hold more than its
// capacity; what it drops to stay there is the oldest sound, and is counted.

#include "platform/pulse/CaptureByteRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace
{
using tesmira::platform::CaptureByteRing;

std::vector<unsigned char> Counting(std::size_t bytes, unsigned char from)
{
    std::vector<unsigned char> data(bytes);
    std::iota(data.begin(), data.end(), from);
    return data;
}

std::vector<unsigned char> TakeAll(CaptureByteRing& ring)
{
    std::vector<unsigned char> out(ring.Size() + 8);
    out.resize(ring.Take(out.data(), out.size()));
    return out;
}

TEST(CaptureByteRing, GivesBackWhatWentInInOrderAcrossTheWrapAndOnlyWholeFrames)
{
    CaptureByteRing ring(10, 2);
    const auto first = Counting(6, 0);
    ring.Push(first.data(), first.size(), 0);
    std::vector<unsigned char> out(5);
    ASSERT_EQ(ring.Take(out.data(), 5), 4u) << "only whole two-byte frames are taken";
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3], 3);
    // The next push wraps around the end of the buffer.
    const auto second = Counting(6, 6);
    EXPECT_EQ(ring.Push(second.data(), second.size(), 0), 0u);
    EXPECT_EQ(TakeAll(ring), Counting(8, 4));
    EXPECT_EQ(ring.Size(), 0u);
}

TEST(CaptureByteRing, AHoleBecomesSilenceOfItsLength)
{
    CaptureByteRing ring(16, 2);
    ring.Push(nullptr, 4, 0x80);
    EXPECT_EQ(TakeAll(ring), std::vector<unsigned char>(4, 0x80));
}

TEST(CaptureByteRing, AStarvedConsumerNeverMakesItHoldMoreThanItsCapacityAndTheOldestSoundGoes)
{
    // A thirty-second ring of 16 kHz mono 16-bit sound fed 64 ms fragments for two minutes, none taken.
    const std::size_t capacity = 32000 * 30;
    CaptureByteRing ring(capacity, 2);
    const std::size_t fragment = 2048;
    std::uint64_t pushed = 0;
    std::vector<unsigned char> data(fragment);
    for (int i = 0; i < 32000 * 120 / static_cast<int>(fragment); ++i)
    {
        // Each fragment carries its number, so what is left shows which sound was kept.
        std::fill(data.begin(), data.end(), static_cast<unsigned char>(i));
        ring.Push(data.data(), fragment, 0);
        pushed += fragment;
        ASSERT_LE(ring.Size(), capacity);
    }
    EXPECT_EQ(ring.Capacity(), capacity);
    EXPECT_EQ(ring.DroppedBytes() + ring.Size(), pushed);
    std::vector<unsigned char> out = TakeAll(ring);
    ASSERT_FALSE(out.empty());
    const int lastFragment = 32000 * 120 / static_cast<int>(fragment) - 1;
    EXPECT_EQ(out.back(), static_cast<unsigned char>(lastFragment)) << "the newest sound stays";
}

TEST(CaptureByteRing, APushLargerThanTheRingKeepsItsNewestPart)
{
    CaptureByteRing ring(8, 2);
    const auto old = Counting(4, 100);
    ring.Push(old.data(), old.size(), 0);
    const auto big = Counting(12, 0);
    EXPECT_EQ(ring.Push(big.data(), big.size(), 0), 8u) << "the four old bytes and the first four new ones";
    EXPECT_EQ(TakeAll(ring), Counting(8, 4));
}

} // namespace
