// Wide samples as the 16-bit values the enhancement and the view work on, and back.

#include "audio/SixteenBitSamples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace tesmira::audio
{
namespace
{

// Copies the bytes of each float as they lie in memory, four per value, so the result is in the
// byte order of the machine that runs the test.
std::vector<std::uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::size_t at = 0;
    for (float v : values)
    {
        std::memcpy(bytes.data() + at, &v, 4);
        at += 4;
    }
    return bytes;
}

TEST(SixteenBitSamples, IntegersKeepTheirTopSixteenBits)
{
    // Three packed samples, low byte first. FF 34 12 is 0x1234FF and must give 0x1234: the low
    // byte is dropped, since rounding would give 0x1235. The other two reach both ends of the
    // range, 0x800000 and 0x7FFF99.
    const std::vector<std::uint8_t> s24 = {0xFF, 0x34, 0x12, 0x00, 0x00, 0x80, 0x99, 0xFF, 0x7F};
    const std::vector<std::uint8_t> s32 = {0x01, 0x02, 0xCD, 0xAB};
    std::int16_t out[3] = {};
    ASSERT_EQ(ToSixteenBit(s24.data(), s24.size(), SampleKind::Signed24, out), 3u);
    EXPECT_EQ(out[0], 0x1234);
    EXPECT_EQ(out[1], -32768);
    EXPECT_EQ(out[2], 32767);
    ASSERT_EQ(ToSixteenBit(s32.data(), s32.size(), SampleKind::Signed32, out), 1u);
    // 0xABCD does not fit a signed 16-bit value, so the cast turns it into the negative number
    // with the same bits, -21555.
    EXPECT_EQ(out[0], static_cast<std::int16_t>(0xABCD));
    // A sample cut off at the end of the bytes is not converted.
    EXPECT_EQ(ToSixteenBit(s24.data(), 5, SampleKind::Signed24, out), 1u);
}

TEST(SixteenBitSamples, FloatsAreScaledRoundedAndClipped)
{
    // The rows fit a scale of 32768, halves rounded upwards and a symmetric clip at 32767: 1/65536
    // becomes 0.5 and gives 1, -1/65536 becomes -0.5 and gives 0, and -1.0 stops at -32767 instead
    // of -32768.
    const struct
    {
        float value;
        std::int16_t expected;
    } rows[] = {{0.0f, 0},
                {0.5f, 16384},
                {-0.5f, -16384},
                {1.0f, 32767},
                {-1.0f, -32767},
                {4.0f, 32767},
                {-4.0f, -32767},
                {1.0f / 65536.0f, 1},
                {-1.0f / 65536.0f, 0},
                {std::numeric_limits<float>::quiet_NaN(), 0},
                {std::numeric_limits<float>::infinity(), 32767}};
    for (const auto& row : rows)
    {
        const auto bytes = FloatBytes({row.value});
        // No row expects 123, so a conversion that leaves the output alone fails, also in the rows
        // that expect 0.
        std::int16_t out = 123;
        ASSERT_EQ(ToSixteenBit(bytes.data(), bytes.size(), SampleKind::Float32, &out), 1u);
        EXPECT_EQ(out, row.expected) << row.value;
    }
}

TEST(SixteenBitSamples, BackToWideSamplesTheValueFillsTheTopBits)
{
    const std::int16_t values[] = {0x1234, -2};
    // The 0xEE filling shows that the low bytes are really written as zeros and not just left as
    // they were.
    std::vector<std::uint8_t> s24(6, 0xEE);
    FromSixteenBit(values, 2, SampleKind::Signed24, s24.data());
    EXPECT_EQ(s24, (std::vector<std::uint8_t>{0x00, 0x34, 0x12, 0x00, 0xFE, 0xFF}));
    std::vector<std::uint8_t> s32(8, 0xEE);
    FromSixteenBit(values, 2, SampleKind::Signed32, s32.data());
    EXPECT_EQ(s32, (std::vector<std::uint8_t>{0x00, 0x00, 0x34, 0x12, 0x00, 0x00, 0xFE, 0xFF}));
    std::vector<std::uint8_t> f32(8);
    FromSixteenBit(values, 2, SampleKind::Float32, f32.data());
    // Dividing by 32768, a power of two, is exact for 16-bit values, so the floats can be compared
    // byte for byte.
    EXPECT_EQ(f32, FloatBytes({0x1234 / 32768.0f, -2 / 32768.0f}));
}

TEST(SixteenBitSamples, OnlyWideKindsAreConverted)
{
    EXPECT_FALSE(IsWideSample(SampleKind::Unsigned8));
    EXPECT_FALSE(IsWideSample(SampleKind::Signed16));
    EXPECT_FALSE(IsWideSample(SampleKind::Other));
    EXPECT_TRUE(IsWideSample(SampleKind::Signed24));
    EXPECT_TRUE(IsWideSample(SampleKind::Signed32));
    EXPECT_TRUE(IsWideSample(SampleKind::Float32));
}

} // namespace
} // namespace tesmira::audio
