/*
 * Exercises CWaveformBuffer, a store of 16-bit samples with a fixed upper limit, through its
 * public calls and known sample values. Each test fills a new buffer with Append or AppendBlock
 * and then reads Count, Data or HandOverDue. The order and overflow tests feed ramps, where a
 * value tells its own position, so a lost, repeated or moved sample shows up as a wrong number.
 */
#include "display/CWaveformBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace tesmira::display
{
namespace
{

// The whole ramp must fit in 16 bits: 30000 samples from -15000 end at 14999.
std::vector<std::int16_t> Ramp(int count, int first)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    std::iota(samples.begin(), samples.end(), static_cast<std::int16_t>(first));
    return samples;
}

struct HandOverCase
{
    int samples;
    int displayTime;
    bool due;
};

class HandOverTest : public ::testing::TestWithParam<HandOverCase>
{
};

TEST_P(HandOverTest, DueOnceFillCountDivPositionReachesTwo)
{
    const HandOverCase& c = GetParam();
    CWaveformBuffer buffer;
    const std::vector<std::int16_t> samples(static_cast<std::size_t>(c.samples), 1);
    buffer.Append(samples.data(), c.samples);
    EXPECT_EQ(buffer.HandOverDue(c.displayTime), c.due);
}

// The quotient is a whole number: 272 / 136 is exactly 2 and due, while 271 / 136 and 999 / 500
// round down to 1. An empty buffer gives 0 / 1 = 0 and is not due.
INSTANTIATE_TEST_SUITE_P(Positions, HandOverTest,
                         ::testing::Values(HandOverCase{512, 136, true}, HandOverCase{271, 136, false},
                                           HandOverCase{272, 136, true}, HandOverCase{512, 500, false},
                                           HandOverCase{999, 500, false}, HandOverCase{1000, 500, true},
                                           HandOverCase{2, 1, true}, HandOverCase{0, 1, false}));

TEST(WaveformBufferTest, BlocksGatherInOrderUntilCleared)
{
    CWaveformBuffer buffer;
    const auto first = Ramp(512, 0);
    const auto second = Ramp(512, 512);
    buffer.Append(first.data(), 512);
    buffer.Append(second.data(), 512);
    ASSERT_EQ(buffer.Count(), 1024);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(buffer.Data()[i], i);
    buffer.Clear();
    EXPECT_EQ(buffer.Count(), 0);
}

TEST(WaveformBufferTest, OverflowKeepsTheNewestSamplesAndNeverGrowsPastCapacity)
{
    CWaveformBuffer buffer;
    const auto old = Ramp(23900, -20000);
    buffer.Append(old.data(), 23900);
    const auto block = Ramp(512, 10000);
    buffer.Append(block.data(), 512);
    ASSERT_EQ(buffer.Count(), CWaveformBuffer::kCapacity);
    // The oldest 412 samples made room; the block ends the buffer.
    EXPECT_EQ(buffer.Data()[0], -20000 + 412);
    // Of the old samples 23900 - 412 = 23488 remain, at indexes 0 to 23487, so the new block
    // starts right after them.
    EXPECT_EQ(buffer.Data()[23487], old.back());
    EXPECT_EQ(buffer.Data()[23488], 10000);
    EXPECT_EQ(buffer.Data()[23999], 10511);

    // A single append larger than the buffer: nothing stored before survives, and the first 30000
    // - 24000 = 6000 samples of the block itself are dropped too.
    const auto huge = Ramp(30000, -15000);
    buffer.Append(huge.data(), 30000);
    ASSERT_EQ(buffer.Count(), CWaveformBuffer::kCapacity);
    EXPECT_EQ(buffer.Data()[0], -15000 + 6000);
    EXPECT_EQ(buffer.Data()[23999], huge.back());
}

TEST(WaveformBufferTest, ByteBlocksGiveBytesDivTwoSamplesFromAnyAlignment)
{
    CWaveformBuffer buffer;
    std::vector<unsigned char> bytes{0xFF, 0x01, 0x00, 0x02, 0x80, 0x7F};
    // Start one byte in, so the samples are not aligned; 5 bytes are 2 samples.
    buffer.AppendBlock(bytes.data() + 1, 5);
    ASSERT_EQ(buffer.Count(), 2);
    // The bytes 01 00 and 02 80 are joined low byte first; the fifth byte, 7F, has no partner and
    // is left out.
    EXPECT_EQ(buffer.Data()[0], 0x0001);
    EXPECT_EQ(buffer.Data()[1], static_cast<std::int16_t>(0x8002));
    // A null block adds nothing whatever size is given, and a single byte is 1 / 2 = 0 samples, so
    // the count stays at 2.
    buffer.AppendBlock(nullptr, 100);
    buffer.AppendBlock(bytes.data(), 1);
    EXPECT_EQ(buffer.Count(), 2);
}

} // namespace
} // namespace tesmira::display
