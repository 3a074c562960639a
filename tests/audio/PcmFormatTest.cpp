/*
 * Checks the block size chosen for a sample rate, and how the format record derives its fields,
 * copies itself and turns into 18 bytes and back.
 */
#include "audio/PcmFormat.h"
#include "audio/BlockSize.h"

#include <gtest/gtest.h>

namespace tesmira::audio
{
namespace
{

TEST(BlockSizeRule, FollowsTheRateBands)
{
    // Each band is tested on both sides of its edge, such as 11999 with 1024 bytes and 12000 with
    // 2048.
    const std::pair<std::uint32_t, int> cases[] = {{8000, 1024},  {11025, 1024}, {11999, 1024}, {12000, 2048},
                                                   {16000, 2048}, {17999, 2048}, {18000, 4096}, {35999, 4096},
                                                   {36000, 8192}, {44100, 8192}, {48000, 8192}};
    for (const auto& [rate, bytes] : cases)
        EXPECT_EQ(BlockSizeForRate(rate), bytes) << rate;
}

TEST(PcmFormatRecord, DerivesAverageBytesAndBlockAlign)
{
    // Block align is channels times bytes per sample, here 1 * 2; times the rate it gives 32000
    // bytes a second.
    const PcmFormat mono(1, 16000, 16);
    EXPECT_EQ(mono.wFormatTag, 1);
    EXPECT_EQ(mono.nAvgBytesPerSec, 32000u);
    EXPECT_EQ(mono.nBlockAlign, 2);
    EXPECT_EQ(mono.cbSize, 0);
    const PcmFormat stereo(2, 44100, 16);
    EXPECT_EQ(stereo.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(stereo.nBlockAlign, 4);
}

TEST(PcmFormatRecord, CopyDropsExtraSizeAndBytesRoundTrip)
{
    PcmFormat source(2, 22050, 8);
    source.cbSize = 22;
    const PcmFormat copy = PcmFormat::CopyOf(source);
    EXPECT_EQ(copy.cbSize, 0);
    EXPECT_EQ(copy.nSamplesPerSec, 22050u);

    const auto bytes = PcmFormat(1, 16000, 16).ToBytes();
    // Low byte first and without padding: 16000 is 0x3E80, stored as 0x80, 0x3E, and 32000 is
    // 0x7D00.
    const std::array<std::uint8_t, 18> expected = {1,    0, 1, 0, 0x80, 0x3E, 0, 0, 0x00,
                                                   0x7D, 0, 0, 2, 0,    16,   0, 0, 0};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(PcmFormat::FromBytes(bytes.data()), PcmFormat(1, 16000, 16));
}

} // namespace
} // namespace tesmira::audio
