/*
 * Exercises the ring of wave blocks and its completion event without a device. Setting a count or
 * a block size is what allocates the blocks, so the tests configure a ring first and then fetch
 * blocks by index, fetching them again after each change. Stepping through the ring is a static
 * calculation on index and count, tested apart from any ring object. The event is shared between
 * the thread that sets it and the one that waits, and a successful wait uses it up.
 */
#include "audio/CWaveBlockRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace tesmira::audio
{
namespace
{

TEST(WaveBlockRing, IndexWrapsBackToZeroAtTheCount)
{
    struct Case
    {
        int index, count, next;
    };
    // The last index steps to 0: 5 of 6 and 3 of 4 both wrap, and in a ring of one block index 0
    // follows itself.
    const Case cases[] = {{0, 6, 1}, {4, 6, 5}, {5, 6, 0}, {3, 4, 0}, {0, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CWaveBlockRing::NextIndex(c.index, c.count), c.next) << c.index << " of " << c.count;

    // A full turn of a six-block ring visits every block once, in order, and comes back to 0.
    int index = 0;
    std::vector<int> visited;
    // Seven steps for six blocks: the seventh records the index after the wrap, which must be 0
    // again.
    for (int i = 0; i < 7; ++i)
    {
        visited.push_back(index);
        index = CWaveBlockRing::NextIndex(index, 6);
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5, 0}));
}

TEST(WaveBlockRing, HasNoBlocksUntilConfiguredThenZeroFilledBlocksOfTheSize)
{
    CWaveBlockRing ring;
    EXPECT_EQ(ring.GetCount(), 10);
    EXPECT_EQ(ring.GetBlockSize(), 1024);
    EXPECT_EQ(ring.GetBlock(0), nullptr);

    // The defaults of 10 and 1024 are only numbers until a setter runs; block 0 was still null
    // above.
    ring.SetCount(6);
    ring.SetBlockSize(2048);
    ASSERT_EQ(ring.GetCount(), 6);
    // With six blocks the valid indexes are 0 to 5. Both neighbours of that range give null
    // instead of reaching outside the ring.
    EXPECT_EQ(ring.GetBlock(6), nullptr);
    EXPECT_EQ(ring.GetBlock(-1), nullptr);
    for (int i = 0; i < 6; ++i)
    {
        CWaveBlock* block = ring.GetBlock(i);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->GetSize(), 2048);
        EXPECT_EQ(block->GetBufferLength(), 2048u);
        EXPECT_EQ(block->GetBytesRecorded(), 0u);
        EXPECT_FALSE(block->IsDone());
        EXPECT_FALSE(block->IsPrepared());
        EXPECT_EQ(block->Header().pData, block->GetData());
        EXPECT_TRUE(std::all_of(block->GetData(), block->GetData() + 2048, [](char b) { return b == 0; }));
    }
}

TEST(WaveBlockRing, ReconfiguringReplacesEveryBlock)
{
    CWaveBlockRing ring;
    ring.SetCount(4);
    // Marks a byte so that the zero read back after the size change proves a fresh block, not a
    // resized old one.
    ring.GetBlock(0)->GetData()[0] = 7;
    ring.SetBlockSize(4096);
    EXPECT_EQ(ring.GetBlock(0)->GetSize(), 4096);
    EXPECT_EQ(ring.GetBlock(0)->GetData()[0], 0);
    // The new count applies while the size of 4096 set earlier is kept.
    ring.SetCount(2);
    EXPECT_EQ(ring.GetBlock(2), nullptr);
    EXPECT_EQ(ring.GetBlock(1)->GetSize(), 4096);
}

TEST(WaveBlock, BufferLengthNeverExceedsTheBlock)
{
    CWaveBlock block(2048);
    block.SetBufferLength(1024);
    EXPECT_EQ(block.GetBufferLength(), 1024u);
    // A length beyond the block is cut to the block's size, 9000 to 2048, and not ignored:
    // ignoring it would leave 1024.
    block.SetBufferLength(9000);
    EXPECT_EQ(block.GetBufferLength(), 2048u);
}

TEST(WaveBlockRing, CompletionEventResetsItselfAfterOneWait)
{
    CWaveBlockRing ring;
    EXPECT_FALSE(ring.WaitForEvent(0)) << "created not signalled";
    ring.Event().Set();
    EXPECT_TRUE(ring.WaitForEvent(0));
    EXPECT_FALSE(ring.WaitForEvent(0)) << "a successful wait resets the event";

    ring.Event().Set();
    ring.ResetEvent();
    EXPECT_FALSE(ring.WaitForEvent(0));

    // The event stays set until a wait takes it, so it does not matter whether the thread signals
    // before or after the wait begins. -1 waits without a time limit.
    std::thread device([&] { ring.Event().Set(); });
    EXPECT_TRUE(ring.WaitForEvent(-1));
    device.join();
}

} // namespace
} // namespace tesmira::audio
