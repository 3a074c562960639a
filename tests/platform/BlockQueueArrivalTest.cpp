// A capture filled on arrival: a backend's own thread hands its sound to the block queue, which
// fills the queued blocks in order and finishes them as they fill, with no transfer by the device
// thread. Sound that finds no block waiting is kept by the backend and goes into the next block
// queued; nothing moves before Start; a device that is gone is lost only once what it kept is in
// the blocks. The completion event is set for the first block and then once per two.

#include "platform/AutoResetEvent.h"
#include "platform/BlockQueueDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace tesmira::platform;
using namespace std::chrono_literals;

constexpr std::uint32_t kBlockBytes = 256;

WaveDeviceFormat Mono16()
{
    WaveDeviceFormat format;
    format.channels = 1;
    format.samplesPerSec = 16000;
    format.bitsPerSample = 16;
    return format;
}

// A device whose sound arrives from the test, as a sound server's pieces arrive on its callbacks.
class ArrivingDevice final : public BlockQueueDevice
{
public:
    explicit ArrivingDevice(AutoResetEvent& completion, std::chrono::milliseconds tick = 0ms)
        : BlockQueueDevice(Direction::Capture, Mono16(), completion), m_tick(tick)
    {
        MoveOnBackendThread();
        StartDeviceThread();
    }
    ~ArrivingDevice() override { StopDeviceThread(); }

    // The backend's thread: the piece is kept, then whatever is kept goes into the blocks.
    void Arrive(const std::vector<unsigned char>& piece)
    {
        {
            std::lock_guard lock(m_mutex);
            m_kept.insert(m_kept.end(), piece.begin(), piece.end());
        }
        Move();
    }
    void Lose()
    {
        m_lost = true;
        WakeDeviceThread();
    }
    std::size_t Kept() const
    {
        std::lock_guard lock(m_mutex);
        return m_kept.size();
    }
    int Transfers() const { return m_transfers.load(); }
    int Wanted() const { return m_wanted.load(); }

protected:
    TransferResult Transfer(char*, std::size_t, std::size_t&) override
    {
        ++m_transfers;
        return TransferResult::Waited;
    }
    void OnBlocksWanted() override
    {
        ++m_wanted;
        Move();
    }
    std::chrono::milliseconds ArrivalTick() const override { return m_tick; }
    bool DeviceGone() const override { return m_lost && Kept() == 0; }

private:
    void Move()
    {
        FillArrived(
            [this](char* data, std::size_t bytes)
            {
                std::lock_guard lock(m_mutex);
                const std::size_t count = std::min(bytes, m_kept.size());
                std::copy_n(m_kept.begin(), count, data);
                m_kept.erase(m_kept.begin(), m_kept.begin() + static_cast<std::ptrdiff_t>(count));
                return count;
            });
    }

    const std::chrono::milliseconds m_tick;
    mutable std::mutex m_mutex;
    std::deque<unsigned char> m_kept;
    std::atomic<bool> m_lost{false};
    std::atomic<int> m_transfers{0};
    std::atomic<int> m_wanted{0};
};

struct Block
{
    std::vector<char> data = std::vector<char>(kBlockBytes);
    WaveBlockHeader header;
    Block()
    {
        header.pData = data.data();
        header.dwBufferLength = kBlockBytes;
    }
};

std::vector<unsigned char> Counting(std::size_t bytes, unsigned from)
{
    std::vector<unsigned char> piece(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        piece[i] = static_cast<unsigned char>(from + i);
    return piece;
}

bool QueueBlock(ArrivingDevice& device, Block& block)
{
    return device.Prepare(block.header) && device.Queue(block.header);
}

template <typename Condition> bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST(BlockQueueArrival, PiecesOfAnySizeFillTheBlocksInOrderAndTheEventComesForTheFirstBlockThenPerTwo)
{
    AutoResetEvent completion;
    ArrivingDevice device(completion);
    std::vector<Block> blocks(5);
    for (Block& block : blocks)
        ASSERT_TRUE(QueueBlock(device, block));
    ASSERT_TRUE(device.Start());
    // Pieces that end inside a block, on a block's end and past several blocks.
    struct Step
    {
        std::size_t bytes;
        int doneAfter;
        bool signalled;
    };
    const Step steps[] = {
        {100, 0, false}, // inside the first block
        {156, 1, true},  // ends the first block: told at once
        {300, 2, false}, // the second block, one unsignalled
        {212, 3, true},  // the third: two finished since the last signal
        {512, 5, true},  // the fourth and fifth at once: the queue ran empty
    };
    unsigned next = 0;
    for (const Step& step : steps)
    {
        device.Arrive(Counting(step.bytes, next));
        next += static_cast<unsigned>(step.bytes);
        int done = 0;
        for (const Block& block : blocks)
            done += block.header.IsDone() ? 1 : 0;
        EXPECT_EQ(done, step.doneAfter) << "after " << next << " bytes";
        EXPECT_EQ(completion.Wait(0), step.signalled) << "after " << next << " bytes";
    }
    for (std::size_t b = 0; b < blocks.size(); ++b)
    {
        EXPECT_EQ(blocks[b].header.dwBytesRecorded.load(), kBlockBytes);
        for (std::size_t i = 0; i < kBlockBytes; ++i)
            ASSERT_EQ(static_cast<unsigned char>(blocks[b].data[i]),
                      static_cast<unsigned char>(b * kBlockBytes + i))
                << "block " << b << " byte " << i;
    }
    EXPECT_EQ(device.Transfers(), 0);
    EXPECT_EQ(device.Kept(), 0u);
}

TEST(BlockQueueArrival, SoundWithoutABlockWaitsForTheNextBlockQueuedAndStopReturnsThePartBlock)
{
    AutoResetEvent completion;
    ArrivingDevice device(completion);
    Block first;
    Block second;
    ASSERT_TRUE(QueueBlock(device, first));
    // Nothing moves before Start: the backend keeps it.
    device.Arrive(Counting(100, 0));
    EXPECT_FALSE(first.header.IsDone());
    EXPECT_EQ(device.Kept(), 100u);
    ASSERT_TRUE(device.Start());
    // Start lets it in.
    ASSERT_TRUE(WaitFor([&] { return device.Kept() == 0; }));
    device.Arrive(Counting(200, 100));
    ASSERT_TRUE(first.header.IsDone());
    EXPECT_EQ(device.Kept(), 44u);
    // The block queued later takes what was kept, on the queuing thread.
    ASSERT_TRUE(QueueBlock(device, second));
    EXPECT_EQ(device.Kept(), 0u);
    EXPECT_FALSE(second.header.IsDone());
    completion.Reset();
    ASSERT_TRUE(device.Stop());
    ASSERT_TRUE(second.header.IsDone());
    EXPECT_EQ(second.header.dwBytesRecorded.load(), 44u);
    EXPECT_TRUE(completion.Wait(0));
    for (std::size_t i = 0; i < 44; ++i)
        ASSERT_EQ(static_cast<unsigned char>(second.data[i]), static_cast<unsigned char>(256 + i));
    // Stopped: sound that comes is kept for the next start.
    device.Arrive(Counting(10, 0));
    EXPECT_EQ(device.Kept(), 10u);
    EXPECT_EQ(device.Transfers(), 0);
}

TEST(BlockQueueArrival, ADeviceGoneIsLostOnlyOnceWhatItKeptIsInTheBlocks)
{
    AutoResetEvent completion;
    ArrivingDevice device(completion);
    Block first;
    Block second;
    ASSERT_TRUE(QueueBlock(device, first));
    ASSERT_TRUE(device.Start());
    device.Arrive(Counting(300, 0));
    ASSERT_TRUE(first.header.IsDone());
    completion.Reset();
    device.Lose();
    // The device thread looks, and finds 44 bytes still to deliver.
    std::this_thread::sleep_for(50ms); // proves an absence: the loss must not be told early
    EXPECT_FALSE(device.IsLost());
    ASSERT_TRUE(QueueBlock(device, second));
    EXPECT_TRUE(device.IsLost());
    EXPECT_TRUE(completion.Wait(0));
    EXPECT_EQ(device.Kept(), 0u);
    EXPECT_EQ(second.header.dwBytesRecorded.load(), 0u); // still queued: Reset hands it back
    ASSERT_TRUE(device.Reset());
    EXPECT_TRUE(second.header.IsDone());
    EXPECT_EQ(second.header.dwBytesRecorded.load(), 44u);
}

TEST(BlockQueueArrival, ADeviceGoneWithNothingKeptIsLostAtOnceAndATickAsksForSoundAsTimePasses)
{
    AutoResetEvent completion;
    ArrivingDevice lost(completion);
    Block block;
    ASSERT_TRUE(QueueBlock(lost, block));
    ASSERT_TRUE(lost.Start());
    lost.Lose();
    ASSERT_TRUE(WaitFor([&] { return lost.IsLost(); }));
    EXPECT_TRUE(completion.Wait(0));

    AutoResetEvent ticked;
    ArrivingDevice ticking(ticked, 5ms);
    ASSERT_TRUE(ticking.Start());
    const int afterStart = ticking.Wanted();
    EXPECT_TRUE(WaitFor([&] { return ticking.Wanted() >= afterStart + 3; }));
    EXPECT_EQ(ticking.Transfers(), 0);
}

} // namespace
