// The recording's write-behind on its own: a ring smaller than the recording, a disk held for a
// while (the hold time is the test's), and a file that refuses data.

#include "audio/CWriteBehind.h"
#include "audio/CWaveFileReader.h"

#include "TestSandbox.h"
#include "WavBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tesmira::audio
{
namespace
{
using namespace std::chrono_literals;
using test::Bytes;
using test::Pattern;

constexpr std::size_t kBlock = 2048;
// How long the disk is held in the test that holds it.
constexpr auto kHold = 200ms;

class WriteBehindTest : public ::testing::Test
{
protected:
    std::string File() const { return (m_sandbox.Root() / "rec.wav").string(); }

    Bytes Data() const
    {
        CWaveFileReader reader;
        EXPECT_TRUE(reader.Open(File()));
        Bytes all(reader.DataSize());
        reader.Read(all.data(), reader.DataSize());
        return all;
    }

    static bool Drained(const CWriteBehind& disk)
    {
        for (int i = 0; i < 500 && disk.HeldBytes() > 0; ++i)
            std::this_thread::sleep_for(1ms);
        return disk.HeldBytes() == 0;
    }

    test::TestSandbox m_sandbox;
};

TEST_F(WriteBehindTest, ARingSmallerThanTheRecordingKeepsEveryByteInOrder)
{
    // 5000 bytes: blocks wrap around the ring's end at a different place each time.
    const Bytes data = Pattern(30 * kBlock, 3);
    CWaveFileWriter writer;
    ASSERT_TRUE(writer.Create(File(), PcmFormat(1, 16000, 16)));
    {
        CWriteBehind disk(writer, 5000);
        for (std::size_t at = 0; at < data.size(); at += kBlock)
        {
            ASSERT_TRUE(disk.Put(data.data() + at, kBlock));
            ASSERT_LE(disk.HeldBytes(), 5000u);
            ASSERT_TRUE(Drained(disk));
        }
        disk.Finish();
        EXPECT_EQ(disk.LostBytes(), 0u);
    }
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Data(), data);
}

TEST_F(WriteBehindTest, ADiskHeldLongerThanTheRingLastsKeepsTheTimeLineWithSilence)
{
    const Bytes data = Pattern(12 * kBlock, 5);
    CWaveFileWriter writer;
    ASSERT_TRUE(writer.Create(File(), PcmFormat(1, 16000, 16)));
    bool held = false;
    {
        // The first write waits out the hold; three blocks fit meanwhile, the next seven do not.
        CWriteBehind disk(writer, 3 * kBlock,
                          [&held]
                          {
                              if (!std::exchange(held, true))
                                  std::this_thread::sleep_for(kHold);
                          });
        const auto putting = std::chrono::steady_clock::now();
        for (std::size_t block = 0; block < 10; ++block)
            ASSERT_TRUE(disk.Put(data.data() + block * kBlock, kBlock));
        EXPECT_LT(std::chrono::steady_clock::now() - putting, kHold / 2) << "Put never waits for the disk";
        EXPECT_EQ(disk.LostBytes(), 7 * kBlock);
        ASSERT_TRUE(Drained(disk));
        // Once the disk takes data again, later sound is kept at its place after the silence.
        for (std::size_t block = 10; block < 12; ++block)
        {
            ASSERT_TRUE(disk.Put(data.data() + block * kBlock, kBlock));
            ASSERT_TRUE(Drained(disk));
        }
        disk.Finish();
        EXPECT_EQ(disk.LostBytes(), 7 * kBlock);
    }
    ASSERT_TRUE(writer.Close());
    Bytes expected = data;
    std::fill(expected.begin() + 3 * kBlock, expected.begin() + 10 * kBlock, 0);
    EXPECT_EQ(Data(), expected);
}

// The writing thread sleeps until a few blocks are held, then writes all of them; what is left at
// the end is written by Finish. A wake size over half the ring is cut to half, so the ring never fills
// while the writer sleeps.
TEST_F(WriteBehindTest, TheWriterWakesOnceTheWakeSizeIsHeldAndFinishWritesTheRest)
{
    const struct
    {
        std::size_t limitBlocks;
        std::size_t wakeBlocks;
        std::size_t heldBlocks; // put without waking the writer
    } cases[] = {{16, 4, 3}, {4, 100, 1}};
    for (const auto& c : cases)
    {
        const Bytes data = Pattern((c.heldBlocks + 1) * 2 * kBlock, 9);
        CWaveFileWriter writer;
        ASSERT_TRUE(writer.Create(File(), PcmFormat(1, 16000, 16)));
        {
            CWriteBehind disk(writer, c.limitBlocks * kBlock, {}, c.wakeBlocks * kBlock);
            std::size_t at = 0;
            for (std::size_t block = 0; block < c.heldBlocks; ++block, at += kBlock)
                ASSERT_TRUE(disk.Put(data.data() + at, kBlock));
            // Whatever the time, nothing is written below the wake size.
            std::this_thread::sleep_for(100ms);
            EXPECT_EQ(disk.HeldBytes(), c.heldBlocks * kBlock) << "the writer was woken before the wake size";
            ASSERT_TRUE(disk.Put(data.data() + at, kBlock));
            at += kBlock;
            EXPECT_TRUE(Drained(disk)) << "the block that reaches the wake size wakes the writer";
            // Less than the wake size is left for Finish.
            for (std::size_t block = 0; block < c.heldBlocks; ++block, at += kBlock)
                ASSERT_TRUE(disk.Put(data.data() + at, kBlock));
            disk.Finish();
            EXPECT_EQ(disk.HeldBytes(), 0u);
            EXPECT_EQ(disk.LostBytes(), 0u);
            ASSERT_TRUE(writer.Close());
            EXPECT_EQ(Data(), Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(at)))
                << c.limitBlocks << " blocks, wake at " << c.wakeBlocks;
        }
    }
}

TEST_F(WriteBehindTest, AFileThatRefusesDataRefusesEveryLaterBlock)
{
    const Bytes data = Pattern(8 * kBlock, 7);
    CWaveFileWriter writer(3 * kBlock); // the size limit, reached at the fourth block
    ASSERT_TRUE(writer.Create(File(), PcmFormat(1, 16000, 16)));
    CWriteBehind disk(writer, 16 * kBlock);
    bool refused = false;
    for (std::size_t block = 0; block < 8 && !refused; ++block)
    {
        refused = !disk.Put(data.data() + block * kBlock, kBlock);
        Drained(disk);
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(disk.Failed());
    EXPECT_FALSE(disk.Put(data.data(), kBlock));
    disk.Finish();
    EXPECT_TRUE(writer.ReachedSizeLimit());
    (void)writer.Close(); // what it did is what the test looks at next
    EXPECT_EQ(Data().size(), 3 * kBlock);
}

} // namespace
} // namespace tesmira::audio
