// The virtual wave devices at the level of the open device: the block queue's rules, the sources
// and outputs, and every fault a scenario can ask for.

#include "platform/virtual/VirtualScenarioBuilder.h"
#include "platform/virtual/VirtualWavFile.h"
#include "platform/virtual/VirtualWaveDeviceService.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace tesmira::platform
{
namespace
{

// Mono, 16 kHz, 16 bits: 2 bytes a frame and 32000 bytes a second. The sizes and times of the
// tests that use it are worked out from this.
constexpr WaveDeviceFormat kSpeech{1, 16000, 16};
// 2048 bytes are 1024 frames of kSpeech, so 64 ms of sound.
constexpr std::uint32_t kBlock = 2048;

// A few blocks with their own buffers, as the audio layer's ring has them.
struct Blocks
{
    explicit Blocks(int count, std::uint32_t size = kBlock)
        : data(count, std::vector<char>(size)), headers(count)
    {
        for (int i = 0; i < count; ++i)
        {
            headers[i].pData = data[i].data();
            headers[i].dwBufferLength = size;
        }
    }
    std::vector<std::vector<char>> data;
    std::vector<WaveBlockHeader> headers;
};

// Hands the blocks over in index order. It stops at the first refusal, leaving the earlier blocks
// with the device.
bool QueueAll(IWaveDeviceHandle& device, Blocks& blocks)
{
    for (auto& header : blocks.headers)
        if (!device.Prepare(header) || !device.Queue(header))
            return false;
    return true;
}

// Waits until `header` is done or `ms` have passed without any block finishing.
bool WaitDone(AutoResetEvent& event, const WaveBlockHeader& header, int ms = 2000)
{
    // A wake-up only says that some block came back, so the header is looked at again and the next
    // wait gets the full ms. After a timeout it gets one last look, as it may have finished in the
    // meantime.
    while (!header.IsDone())
        if (!event.Wait(ms))
            return header.IsDone();
    return true;
}

TEST(VirtualDevices, AreListedInScenarioOrderWithNamesCutTo31Characters)
{
    VirtualWaveDeviceService service(VirtualScenarioBuilder()
                                         .Capture("Olvek SPEAK 410 USB")
                                         .Capture("A very long speakerphone product name indeed")
                                         .Playback("Olvek SPEAK 410 USB")
                                         .Build());
    EXPECT_EQ(service.CaptureDeviceCount(), 2);
    EXPECT_EQ(service.CaptureDeviceName(0), "Olvek SPEAK 410 USB");
    EXPECT_EQ(service.CaptureDeviceName(1), "A very long speakerphone produc");
    EXPECT_EQ(service.CaptureDeviceName(2), "");
    EXPECT_EQ(service.CaptureDeviceName(-1), "");
    EXPECT_EQ(service.PlaybackDeviceCount(), 1);
    EXPECT_EQ(service.PlaybackDeviceName(0), "Olvek SPEAK 410 USB");

    AutoResetEvent event;
    EXPECT_EQ(service.OpenCaptureDevice(2, kSpeech, event), nullptr);
    EXPECT_EQ(service.OpenCaptureDevice(0, WaveDeviceFormat{1, 16000, 24}, event), nullptr)
        << "24-bit refused";
}

// Walks one block through its states: unprepared, prepared, held, returned, released. A call that
// is wrong for the current state must be refused without changing it, since later steps use the
// same header.
TEST(VirtualDevices, BlockRulesOfTheQueue)
{
    VirtualWaveDeviceService service(VirtualScenarioBuilder().Capture("Mic").Tone(500, 1000).Fast().Build());
    AutoResetEvent event;
    auto device = service.OpenCaptureDevice(0, kSpeech, event);
    ASSERT_NE(device, nullptr);
    Blocks blocks(2);
    WaveBlockHeader& header = blocks.headers[0];

    EXPECT_FALSE(device->Queue(header)) << "not prepared";
    EXPECT_TRUE(device->Unprepare(header)) << "never prepared: released at once";
    ASSERT_TRUE(device->Prepare(header));
    ASSERT_TRUE(device->Queue(header));
    EXPECT_FALSE(device->Queue(header)) << "already held";
    EXPECT_FALSE(device->Unprepare(header)) << "held by the device";
    EXPECT_FALSE(device->Close()) << "still holds a block";

    // Not started: nothing is filled. Stop before any sound returns nothing either.
    EXPECT_FALSE(event.Wait(30));
    EXPECT_FALSE(header.IsDone());
    // Reset gets back a block that was never filled: it is returned as done with 0 bytes recorded,
    // and after that Unprepare and Close succeed.
    ASSERT_TRUE(device->Reset());
    EXPECT_TRUE(header.IsDone());
    EXPECT_EQ(header.dwBytesRecorded.load(), 0u);
    EXPECT_TRUE(event.Wait(0)) << "the reset signals the returned block";
    EXPECT_TRUE(device->Unprepare(header));
    EXPECT_TRUE(device->Close());
    EXPECT_FALSE(device->Prepare(header)) << "closed";
}

TEST(VirtualDevices, CaptureFillsBlocksInHandOverOrderWithAContinuousTone)
{
    VirtualWaveDeviceService service(
        VirtualScenarioBuilder().Capture("Mic").Tone(1000, 10000).Fast().Build());
    AutoResetEvent event;
    auto device = service.OpenCaptureDevice(0, kSpeech, event);
    Blocks blocks(3);
    // Handed over in the order 2, 0, 1: filled in that order.
    for (int i : {2, 0, 1})
        ASSERT_TRUE(device->Prepare(blocks.headers[i]) && device->Queue(blocks.headers[i]));
    ASSERT_TRUE(device->Start());
    ASSERT_TRUE(WaitDone(event, blocks.headers[1]));
    std::vector<std::int16_t> samples;
    for (int i : {2, 0, 1})
    {
        EXPECT_EQ(blocks.headers[i].dwBytesRecorded.load(), kBlock);
        const auto* s = reinterpret_cast<const std::int16_t*>(blocks.data[i].data());
        samples.insert(samples.end(), s, s + kBlock / 2);
    }
    for (std::size_t n = 0; n < samples.size(); n += 97)
        EXPECT_EQ(samples[n], static_cast<std::int16_t>(std::floor(
                                  10000 * std::sin(2 * std::numbers::pi * 1000 * n / 16000.0) + 0.5)))
            << n;
    device->Stop();
    device->Reset();
    EXPECT_TRUE(device->Close());
}

TEST(VirtualDevices, StopReturnsThePartlyFilledBlock)
{
    VirtualWaveDeviceService service(VirtualScenarioBuilder().Capture("Mic").Silence().RealTime().Build());
    AutoResetEvent event;
    auto device = service.OpenCaptureDevice(0, kSpeech, event);
    Blocks blocks(1, 320000); // ten seconds of sound
    ASSERT_TRUE(QueueAll(*device, blocks));
    // Stop leaves a block that holds nothing yet in the queue (a device thread that a loaded machine
    // has not run since the start): the device is started again until the block holds something.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do
    {
        ASSERT_TRUE(device->Start());
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // sound at the clock's pace
        ASSERT_TRUE(device->Stop());
    } while (!blocks.headers[0].IsDone() && std::chrono::steady_clock::now() < deadline);
    ASSERT_TRUE(blocks.headers[0].IsDone());
    const std::uint32_t got = blocks.headers[0].dwBytesRecorded.load();
    EXPECT_GT(got, 0u);
    EXPECT_LT(got, 320000u) << "real-time pacing cannot have filled ten seconds in five";
    EXPECT_EQ(got % 2, 0u);
}

// A capture device signals its completion event once per two blocks (the first block at once), so
// the thread that takes them wakes half as often; every block still comes, full.
TEST(VirtualDevices, CaptureSignalsItsEventOncePerTwoBlocks)
{
    VirtualWaveDeviceService service(
        VirtualScenarioBuilder().Capture("Mic").Tone(300, 3000).RealTime().Build());
    AutoResetEvent event;
    // Before the device: its thread goes on filling queued blocks until the device is gone.
    Blocks blocks(6);
    auto device = service.OpenCaptureDevice(0, kSpeech, event);
    ASSERT_TRUE(QueueAll(*device, blocks));
    ASSERT_TRUE(device->Start());
    constexpr int kTaken = 20; // 1.28 s of sound
    int signalled = 0;
    for (int taken = 0; taken < kTaken; ++taken)
    {
        WaveBlockHeader& header = blocks.headers[static_cast<std::size_t>(taken % 6)];
        while (!header.IsDone())
        {
            ASSERT_TRUE(event.Wait(2000)) << "block " << taken << " never came";
            ++signalled;
        }
        ASSERT_EQ(header.dwBytesRecorded.load(), kBlock);
        ASSERT_TRUE(device->Unprepare(header));
        ASSERT_TRUE(device->Prepare(header));
        ASSERT_TRUE(device->Queue(header));
    }
    // Wake-ups that found their block done count; one more may end on a signal left from a pair.
    EXPECT_LE(signalled, kTaken / 2 + 2) << "a wake-up for every block";
}

TEST(VirtualDevices, RealTimeCaptureTakesAsLongAsTheSoundLasts)
{
    VirtualWaveDeviceService service(
        VirtualScenarioBuilder().Capture("Mic").Tone(300, 3000).RealTime().Build());
    AutoResetEvent event;
    auto device = service.OpenCaptureDevice(0, kSpeech, event);
    Blocks blocks(4); // 4 × 64 ms
    ASSERT_TRUE(QueueAll(*device, blocks));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(device->Start());
    ASSERT_TRUE(WaitDone(event, blocks.headers[3]));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Only a lower bound: a loaded machine may take longer, never less.
    EXPECT_GE(elapsed, std::chrono::milliseconds(240));
}

// The paced device moves its sound in slices that follow the block it fills (at most 64 ms at a
// time): whatever the block size, every frame arrives once, in order, and never before it is due.
TEST(VirtualDevices, RealTimeCaptureDeliversEveryFrameInOrderAndOnTimeWhateverTheBlockSize)
{
    struct Case
    {
        std::uint32_t blockBytes;
        int blocks;
    };
    // One frame, less than a slice, exactly a slice, several slices with a short rest.
    for (const Case c : {Case{2, 40}, Case{300, 8}, Case{2048, 3}, Case{5000, 2}})
    {
        SCOPED_TRACE(c.blockBytes);
        VirtualWaveDeviceService service(
            VirtualScenarioBuilder().Capture("Mic").Tone(700, 9000).RealTime().Build());
        AutoResetEvent event;
        auto device = service.OpenCaptureDevice(0, kSpeech, event);
        Blocks blocks(c.blocks, c.blockBytes);
        ASSERT_TRUE(QueueAll(*device, blocks));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(device->Start());
        ASSERT_TRUE(WaitDone(event, blocks.headers.back()));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        std::vector<std::int16_t> samples;
        for (int i = 0; i < c.blocks; ++i)
        {
            ASSERT_TRUE(blocks.headers[i].IsDone());
            EXPECT_EQ(blocks.headers[i].dwBytesRecorded.load(), c.blockBytes);
            const auto* s = reinterpret_cast<const std::int16_t*>(blocks.data[i].data());
            samples.insert(samples.end(), s, s + c.blockBytes / 2);
        }
        for (std::size_t n = 0; n < samples.size(); ++n)
            ASSERT_EQ(samples[n], static_cast<std::int16_t>(std::floor(
                                      9000 * std::sin(2 * std::numbers::pi * 700 * n / 16000.0) + 0.5)))
                << n;
        // Only a lower bound: a loaded machine may take longer, never less.
        EXPECT_GE(elapsed, std::chrono::microseconds(samples.size() * 1000000 / 16000));
        device->Stop();
        device->Reset();
        EXPECT_TRUE(device->Close());
    }
}

struct FaultCase
{
    const char* what;
    VirtualScenario scenario;
    bool capture;
    bool opens;
    int queuedBeforeRefusal; // -1: every hand-over accepted
    // For capture, only blocks filled to the last byte count. Not looked at when lossRacesHandOver
    // is set, where the number accepted takes its place.
    int blocksDelivered;     // of 6 handed over
    bool lost;
    // A playback device plays while blocks are still being handed over, so it may be lost before
    // the last hand-over: then at least `queuedBeforeRefusal` are accepted and every accepted one comes back.
    bool lossRacesHandOver = false;
};

// Adds nothing but the parameter. Inside this unnamed namespace the name hides the type of the
// same name that holds a scenario's fault settings.
class VirtualFaults : public ::testing::TestWithParam<FaultCase>
{
};

TEST_P(VirtualFaults, BehaveAsTheScenarioSays)
{
    const FaultCase& c = GetParam();
    VirtualWaveDeviceService service(c.scenario);
    AutoResetEvent event;
    auto device = c.capture ? service.OpenCaptureDevice(0, kSpeech, event)
                            : service.OpenPlaybackDevice(0, kSpeech, event);
    ASSERT_EQ(device != nullptr, c.opens);
    if (!device)
        return;

    Blocks blocks(6);
    int accepted = 0;
    for (auto& header : blocks.headers)
    {
        ASSERT_TRUE(device->Prepare(header));
        if (!device->Queue(header))
            break;
        ++accepted;
    }
    if (c.lossRacesHandOver)
        EXPECT_GE(accepted, c.queuedBeforeRefusal);
    else
        EXPECT_EQ(accepted, c.queuedBeforeRefusal < 0 ? 6 : c.queuedBeforeRefusal);
    device->Start();

    // Wait until nothing more happens for a while.
    while (event.Wait(150))
    {
    }
    int delivered = 0;
    for (int i = 0; i < accepted; ++i)
        if (blocks.headers[i].IsDone() && (!c.capture || blocks.headers[i].dwBytesRecorded.load() == kBlock))
            ++delivered;
    EXPECT_EQ(delivered, c.lossRacesHandOver ? accepted : c.blocksDelivered);
    EXPECT_EQ(device->IsLost(), c.lost);
    if (c.lost)
    {
        EXPECT_FALSE(device->Queue(blocks.headers[accepted == 6 ? 0 : accepted]));
        EXPECT_EQ(c.capture ? service.CaptureDeviceCount() : service.PlaybackDeviceCount(), 0);
    }
    // Whatever happened, the device can still be taken apart cleanly.
    EXPECT_TRUE(device->Reset());
    for (auto& header : blocks.headers)
        EXPECT_TRUE(device->Unprepare(header));
    EXPECT_TRUE(device->Close());
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, VirtualFaults,
    ::testing::Values(
        FaultCase{"capture_healthy", VirtualScenarioBuilder().Capture("M").Fast().Build(), true, true, -1, 6,
                  false},
        FaultCase{"capture_open_fails", VirtualScenarioBuilder().Capture("M").OpenFails().Build(), true,
                  false, -1, 0, false},
        FaultCase{"playback_open_fails", VirtualScenarioBuilder().Playback("S").OpenFails().Build(), false,
                  false, -1, 0, false},
        FaultCase{"capture_queue_fails_after_3",
                  VirtualScenarioBuilder().Capture("M").Fast().QueueFailsAfter(3).Build(), true, true, 3, 3,
                  false},
        FaultCase{"capture_queue_always_fails",
                  VirtualScenarioBuilder().Capture("M").Fast().QueueFailsAfter(0).Build(), true, true, 0, 0,
                  false},
        FaultCase{"capture_stops_delivering_after_2",
                  VirtualScenarioBuilder().Capture("M").Fast().StopsDeliveringAfter(2).Build(), true, true,
                  -1, 2, false},
        FaultCase{"capture_unplugged_after_4",
                  VirtualScenarioBuilder().Capture("M").Fast().UnpluggedAfter(4).Build(), true, true, -1, 4,
                  true},
        FaultCase{"playback_stalls_after_1",
                  VirtualScenarioBuilder().Playback("S").Fast().StopsDeliveringAfter(1).Build(), false, true,
                  -1, 1, false},
        // A lost playback device hands its blocks back: nobody waits for sound that never plays.
        FaultCase{"playback_unplugged_after_2",
                  VirtualScenarioBuilder().Playback("S").Fast().UnpluggedAfter(2).Build(), false, true, 2, 6,
                  true, true}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.what); });

TEST(VirtualDevices, PlaybackToAWavFileWritesEveryByteAndAFinishedHeader)
{
    test::TestSandbox sandbox;
    const std::string path = (sandbox.Root() / "played.wav").string();
    VirtualWaveDeviceService service(
        VirtualScenarioBuilder().Playback("Speaker").ToWavFile(path).Fast().Build());
    AutoResetEvent event;
    const WaveDeviceFormat stereo{2, 44100, 16};
    auto device = service.OpenPlaybackDevice(0, stereo, event);
    ASSERT_NE(device, nullptr);
    Blocks blocks(3, 8192);
    std::vector<char> expected;
    for (int i = 0; i < 3; ++i)
    {
        for (std::size_t b = 0; b < 8192; ++b)
            blocks.data[i][b] = static_cast<char>(b * (i + 3));
        expected.insert(expected.end(), blocks.data[i].begin(), blocks.data[i].end());
    }
    blocks.headers[2].dwBufferLength = 4000; // a short last block
    expected.resize(2 * 8192 + 4000);
    ASSERT_TRUE(QueueAll(*device, blocks));
    ASSERT_TRUE(WaitDone(event, blocks.headers[2]));
    for (auto& header : blocks.headers)
        ASSERT_TRUE(device->Unprepare(header));
    ASSERT_TRUE(device->Close());

    WaveDeviceFormat format;
    std::vector<char> data;
    std::string error;
    ASSERT_TRUE(ReadPcmWavFile(path, format, data, error)) << error;
    EXPECT_EQ(format, stereo);
    EXPECT_EQ(data, expected);
    EXPECT_EQ(std::filesystem::file_size(path), 44u + expected.size());
}

TEST(VirtualDevices, ResetDropsPlaybackStillQueued)
{
    VirtualWaveDeviceService service(VirtualScenarioBuilder().Playback("Speaker").RealTime().Build());
    AutoResetEvent event;
    auto device = service.OpenPlaybackDevice(0, kSpeech, event);
    Blocks blocks(4, 320000); // ten seconds each
    ASSERT_TRUE(QueueAll(*device, blocks));
    // Reset while the first block is playing, however late a loaded machine starts it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (service.PlaybackOutput("Speaker").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(device->Reset());
    for (auto& header : blocks.headers)
        EXPECT_TRUE(header.IsDone());
    EXPECT_LT(service.PlaybackOutput("Speaker").size(), 320000u) << "the rest of the sound was cut off";
    for (auto& header : blocks.headers)
        EXPECT_TRUE(device->Unprepare(header));
    EXPECT_TRUE(device->Close());
}

// Loss shows on the open handle right after the unplug, with no block handed over. Replugging
// gives the device its old place before Other, so an id is not stable across such a change.
TEST(VirtualDevices, UnpluggingByHandLosesTheOpenDeviceAndReplugBringsItBack)
{
    VirtualWaveDeviceService service(VirtualScenarioBuilder().Capture("Mic").Capture("Other").Build());
    AutoResetEvent event;
    auto device = service.OpenCaptureDevice(0, kSpeech, event);
    service.SetCapturePlugged("Mic", false);
    EXPECT_TRUE(device->IsLost());
    EXPECT_FALSE(service.IsCapturePlugged("Mic"));
    EXPECT_EQ(service.CaptureDeviceCount(), 1);
    EXPECT_EQ(service.CaptureDeviceName(0), "Other") << "the ids after it move down";
    service.SetCapturePlugged("Mic", true);
    EXPECT_EQ(service.CaptureDeviceName(0), "Mic");
}

} // namespace
} // namespace tesmira::platform
