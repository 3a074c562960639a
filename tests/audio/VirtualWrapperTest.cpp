// The device wrappers over the virtual devices: whole recordings and playbacks as the audio threads
// drive them, byte for byte.

#include "audio/CWaveInDevice.h"
#include "audio/CWaveOutDevice.h"
#include "audio/CaptureBlockWait.h"
#include "platform/virtual/VirtualScenarioBuilder.h"
#include "platform/virtual/VirtualWavFile.h"
#include "platform/virtual/VirtualWaveDeviceService.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <thread>

namespace tesmira::audio
{
namespace
{

using platform::VirtualScenarioBuilder;
using platform::VirtualWaveDeviceService;

// Without the i / 256 term the bytes would repeat every 256, and all blocks of 2048 would look
// alike. With it byte 0 is 0 and byte 2048 is 8, so swapped neighbours show; the pattern repeats
// only after 65536 bytes.
std::vector<char> Ramp(std::size_t bytes)
{
    std::vector<char> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return data;
}

// Writes the bytes as 16 kHz mono 16-bit samples. A failed step is recorded as a test failure, but
// the path is still returned and the test goes on.
std::string WriteWav(const std::filesystem::path& path, const std::vector<char>& data)
{
    platform::VirtualWavWriter writer;
    EXPECT_TRUE(writer.Create(path.string(), {1, 16000, 16}));
    EXPECT_TRUE(writer.Append(data.data(), data.size()));
    writer.Close();
    return path.string();
}

TEST(VirtualDevicesThroughWrappers, ACaptureDeliversTheWavSamplesInRingOrder)
{
    test::TestSandbox sandbox;
    // Ten full blocks for a ring of six: the loop below uses blocks 0 to 5 and then 0 to 3, so it
    // also covers the wrap and the reuse of blocks.
    const std::vector<char> speech = Ramp(10 * 2048);
    VirtualWaveDeviceService service(VirtualScenarioBuilder()
                                         .Capture("Olvek SPEAK 410 USB")
                                         .WavFile(WriteWav(sandbox.Root() / "in.wav", speech))
                                         .Fast()
                                         .Build());

    CWaveInDevice device(service);
    device.SetCount(6);
    device.SetFormat(PcmFormat(1, 16000, 16), 2048);
    device.SetDeviceId(0);
    ASSERT_TRUE(device.Open(PcmFormat(1, 16000, 16)));
    // The blocks are handed over before the start, so the device has somewhere to put the first
    // samples.
    ASSERT_TRUE(device.QueueAll());
    device.ResetEvent();
    ASSERT_TRUE(device.Start());

    std::vector<char> recorded;
    int index = 0;
    for (int taken = 0; taken < 10; ++taken)
    {
        CaptureBlockWait wait = WaitForCaptureBlock(
            device, index, [] { return true; }, 1000);
        ASSERT_EQ(wait.state, CaptureBlockState::Done) << "block " << taken;
        CWaveBlock& block = *device.GetBlock(index);
        ASSERT_TRUE(device.ReleaseBlock(block));
        // The copy has to come before AddBlock gives the block back, because the device may then
        // fill it again.
        recorded.insert(recorded.end(), block.GetData(), block.GetData() + block.GetBytesRecorded());
        (void)device.PrepareBlock(block); // what it did is what the test looks at next
        (void)device.AddBlock(block);     // what it did is what the test looks at next
        index = CWaveBlockRing::NextIndex(index, device.GetCount());
    }
    // One comparison of the whole recording catches blocks that were lost, repeated, cut short or
    // taken in the wrong order.
    EXPECT_EQ(recorded, speech);

    // The file has ended: the device falls silent and the next block never completes.
    CaptureBlockWait silent = WaitForCaptureBlock(
        device, index, [] { return true; }, 20);
    EXPECT_EQ(silent.state, CaptureBlockState::GaveUp);
    device.Stop();
    device.Reset();
    EXPECT_TRUE(device.Close());
}

TEST(VirtualDevicesThroughWrappers, APlaybackPlaysEveryBlockInWriteOrder)
{
    VirtualWaveDeviceService service(VirtualScenarioBuilder().Playback("Olvek SPEAK 410 USB").Fast().Build());
    // 62 full blocks and a half one, 128000 bytes, so that the last round writes a block that is
    // not full.
    const std::vector<char> sound = Ramp(62 * 2048 + 1024);

    CWaveOutDevice device(service);
    device.SetCount(4);
    device.SetFormat(PcmFormat(1, 16000, 16), 2048);
    device.SetDeviceId(0);
    ASSERT_TRUE(device.Open(PcmFormat(1, 16000, 16)));
    device.ResetEvent();

    int index = 0;
    for (std::size_t offset = 0; offset < sound.size(); offset += 2048)
    {
        const std::size_t n = std::min<std::size_t>(2048, sound.size() - offset);
        CWaveBlock& block = *device.GetBlock(index);
        // From the fifth block on, the slot was used four rounds earlier and may still be playing,
        // so its release is tried until it succeeds. For a block never written it must succeed at
        // once, or this loop would not end.
        while (!device.ReleaseBlock(block))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::copy_n(sound.data() + offset, n, block.GetData());
        // The length is set in each round because the last piece has only 1024 bytes; with the
        // full length, the second half of the block would play old sound again.
        block.SetBufferLength(static_cast<std::uint32_t>(n));
        (void)device.PrepareBlock(block); // what it did is what the test looks at next
        // The index already points to the next slot when the block is written, but `block` still
        // refers to the one just filled.
        index = CWaveBlockRing::NextIndex(index, device.GetCount());
        ASSERT_TRUE(device.WriteBlock(block));
    }
    // Waits until all four blocks have come back before closing, so that the end of the sound is
    // not cut off.
    for (int i = 0; i < device.GetCount(); ++i)
        while (!device.ReleaseBlock(*device.GetBlock(i)))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    device.Close();
    EXPECT_EQ(service.PlaybackOutput("Olvek SPEAK 410 USB"), sound);
}

// The device delivers two blocks and is then unplugged, so the first two waits succeed and the
// third must report the loss.
TEST(VirtualDevicesThroughWrappers, AnUnpluggedCaptureEndsTheWaitAtOnce)
{
    VirtualWaveDeviceService service(VirtualScenarioBuilder()
                                         .Capture("Olvek SPEAK 410 USB")
                                         .Tone(440, 8000)
                                         .Fast()
                                         .UnpluggedAfter(2)
                                         .Build());
    CWaveInDevice device(service);
    device.SetCount(6);
    device.SetFormat(PcmFormat(1, 16000, 16), 2048);
    device.SetDeviceId(0);
    ASSERT_TRUE(device.Open(PcmFormat(1, 16000, 16)));
    ASSERT_TRUE(device.QueueAll());
    EXPECT_TRUE(device.Start());
    EXPECT_EQ(WaitForCaptureBlock(device, 0, [] { return true; }).state, CaptureBlockState::Done);
    EXPECT_EQ(WaitForCaptureBlock(device, 1, [] { return true; }).state, CaptureBlockState::Done);
    // Waits of a whole second would be used here if the loss went unnoticed.
    CaptureBlockWait third = WaitForCaptureBlock(
        device, 2, [] { return true; }, 1000);
    EXPECT_EQ(third.state, CaptureBlockState::DeviceLost);
    // No wait may have run out: the loss itself has to end the wait, not a time limit that passes
    // first.
    EXPECT_EQ(third.timedOutWaits, 0);
    EXPECT_EQ(service.CaptureDeviceCount(), 0) << "an unplugged device leaves the list";
}

TEST(VirtualDevicesThroughWrappers, DestroyingAStartedCaptureNeverTouchesFreedBlocks)
{
    // Run under the address sanitizer in CI: the device thread fills blocks as fast as it can while
    // the wrapper goes away.
    VirtualWaveDeviceService service(
        VirtualScenarioBuilder().Capture("Mic").Tone(1000, 20000).Fast().Build());
    // Where the device thread stands when the wrapper goes away differs from round to round, so
    // twenty rounds give an unlucky moment more chances to occur.
    for (int round = 0; round < 20; ++round)
    {
        CWaveInDevice device(service);
        device.SetCount(6);
        device.SetFormat(PcmFormat(1, 16000, 16), 2048);
        device.SetDeviceId(0);
        ASSERT_TRUE(device.Open(PcmFormat(1, 16000, 16)));
        ASSERT_TRUE(device.QueueAll());
        // The round ends here on purpose without Stop, Reset or Close: the destructor alone has to
        // deal with a running device and its queued blocks. The service is declared outside the
        // loop and outlives each wrapper.
        EXPECT_TRUE(device.Start());
    }
}

} // namespace
} // namespace tesmira::audio
