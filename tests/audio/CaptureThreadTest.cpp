// The capture thread through the engine, on virtual capture devices.

#include "EngineTestSupport.h"
#include "StopCountingDevices.h"

#include "PollUntil.h"

#include "audio/CWaveFileReader.h"
#include "audio/EngineTexts.h"
#include "audio/MicrophoneThread.h"
#include "enhance/COlvekAlg.h"
#include "platform/DebugOutput.h"
#include "platform/virtual/VirtualScenarioBuilder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace tesmira::audio::test
{
namespace
{
using platform::PromptIcon;
using platform::VirtualScenarioBuilder;
using Kind = EngineEvent::Kind;

constexpr std::size_t kBlockSamples = 1024;
constexpr std::size_t kBlockBytes = 2048;

class CaptureThread : public EngineFixture
{
protected:
    // A fast capture device that delivers `signal` once, and a window that pauses the transport
    // right after block `blocks` (so exactly that many blocks reach the file), then stops.
    std::vector<std::uint8_t> RecordBlocks(const std::vector<std::int16_t>& signal, std::size_t blocks)
    {
        const auto source = Folder() / "source.wav";
        WriteWav(source, PcmFormat(1, 16000, 16), signal);
        UseScenario(VirtualScenarioBuilder().Capture(kDevice).WavFile(source.string()).Fast().Build());
        std::atomic<std::size_t> seen{0};
        m_window.onBlock = [&](const BlockArrivedNotice&)
        {
            if (++seen == blocks)
                Engine().SetTransportState(TransportState::PauseRecording);
        };
        EXPECT_TRUE(StartRecording());
        EXPECT_TRUE(m_log.WaitFor(Kind::Block, blocks, 20s));
        Engine().Stop();
        EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNormal);
        return ReadWavData(RecordFile());
    }
};

TEST_F(CaptureThread, AKnownSignalComesBackExactlyInWholeBlocks)
{
    // 20 whole blocks and part of another: the part never reaches the file.
    const auto signal = TestSignal(20 * kBlockSamples + 300);
    std::string debugText;
    auto previousSink = platform::SetDebugSink([&](std::string_view t) { debugText += t; });
    const auto data = RecordBlocks(signal, 20);
    platform::SetDebugSink(previousSink);

    ASSERT_EQ(data.size(), 20 * kBlockBytes);
    const auto expected = AsBytes(signal);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), expected.begin()));
    EXPECT_NE(debugText.find("Exiting MicrophoneThread()\n"), std::string::npos);

    // The file is a finished 16 kHz mono 16-bit recording, and every notice carried its own block.
    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(RecordFile().string()));
    EXPECT_EQ(reader.Format(), PcmFormat(1, 16000, 16));
    const auto blocks = m_log.Of(Kind::Block);
    ASSERT_EQ(blocks.size(), 20u);
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        ASSERT_EQ(blocks[i].block.ByteCount(), static_cast<int>(kBlockBytes));
        EXPECT_TRUE(std::equal(blocks[i].block.bytes.begin(), blocks[i].block.bytes.end(),
                               expected.begin() + static_cast<std::ptrdiff_t>(i * kBlockBytes)))
            << "block " << i;
        EXPECT_FLOAT_EQ(blocks[i].block.elapsedSeconds,
                        static_cast<float>((i + 1) * kBlockSamples) / 16000.0f);
    }
    EXPECT_FLOAT_EQ(Engine().ElapsedSeconds(), 20.0f * kBlockSamples / 16000.0f);
    EXPECT_EQ(m_log.Count(Kind::StopRequest), 0u);
    EXPECT_TRUE(Boxes().empty());
}

struct ProcessingCase
{
    const char* name;
    bool atRecordingTime;
    bool agc;
    bool nr;
    bool applied;
};

class CaptureProcessing : public CaptureThread, public ::testing::WithParamInterface<ProcessingCase>
{
};

TEST_P(CaptureProcessing, EnhancesAtRecordingTimeOnlyWhenAsked)
{
    const ProcessingCase& c = GetParam();
    m_config.ApplyAlgsAtRecordingTime = c.atRecordingTime;
    m_config.ApplyAGC = c.agc;
    m_config.ApplyNR = c.nr;
    const std::size_t blocks = 40;
    auto signal = TestSignal(blocks * kBlockSamples, 7);
    const auto data = RecordBlocks(signal, blocks);

    if (c.applied)
    {
        // The same algorithm over the same blocks, in order, from its initial state.
        enhance::COlvekAlg reference(16000, 16, 0);
        for (std::size_t b = 0; b < blocks; ++b)
            reference.Apply(signal.data() + b * kBlockSamples, kBlockSamples, c.agc);
    }
    const auto expected = AsBytes(signal);
    ASSERT_EQ(data.size(), expected.size());
    EXPECT_TRUE(data == expected);
    if (c.applied)
    {
        EXPECT_FALSE(data == AsBytes(TestSignal(blocks * kBlockSamples, 7)))
            << "the enhancement changed nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, CaptureProcessing,
                         ::testing::Values(ProcessingCase{"Nothing", true, false, false, false},
                                           ProcessingCase{"NrOnly", true, false, true, true},
                                           ProcessingCase{"AgcOnly", true, true, false, true},
                                           ProcessingCase{"NrAndAgc", true, true, true, true},
                                           ProcessingCase{"AtPlaybackNrAndAgc", false, true, true, false},
                                           ProcessingCase{"AtPlaybackNr", false, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureThread, TenSecondsInRealTimeHoldAbout160000Samples)
{
    UseScenario(VirtualScenarioBuilder().Capture(kDevice).Tone(440, 8000).RealTime().Build());
    ASSERT_TRUE(StartRecording());
    std::this_thread::sleep_for(10s); // the recording's length on the clock, which the file is held to
    Engine().Stop();
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNormal);

    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(RecordFile().string()));
    EXPECT_EQ(reader.DataSize() % kBlockBytes, 0u);
    const std::uint32_t samples = reader.DataSize() / 2;
    EXPECT_GE(samples, 150000u);
    EXPECT_LE(samples, 161000u);
}

// Pause stops the device: nothing of the pause reaches the file, the view or the time, and the
// file's length is the time spent recording within a block. (A device left capturing through the
// pause would bring up to six blocks of it, or on a sound server the whole pause, on resuming.)
TEST_F(CaptureThread, APauseKeepsNothingOfItsTimeInTheFileOrTheElapsedTime)
{
    auto devices = std::make_unique<StopCountingDevices>(
        VirtualScenarioBuilder().Capture(kDevice).Tone(440, 8000).RealTime().Build());
    const StopCountingDevices& counting = *devices;
    UseDevices(std::move(devices));
    using Clock = std::chrono::steady_clock;
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 1, 5s));
    const auto firstBlock = Clock::now(); // the device records from one block before this
    std::this_thread::sleep_for(1s);      // a second of recording, at the clock's pace
    const int stopsBefore = counting.CaptureStops();
    const auto paused = Clock::now();
    Engine().SetTransportState(TransportState::PauseRecording);
    // The thread has seen the pause once it has stopped its device: every block before it is posted.
    ASSERT_TRUE(tesmira::test::PollUntil([&] { return counting.CaptureStops() > stopsBefore; }, 10s));
    const std::size_t blocksAtPause = m_log.Count(Kind::Block);
    // Two seconds of pause in which nothing may happen: a wait for no block, not for a count.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(m_log.Count(Kind::Block), blocksAtPause) << "no block of the pause reaches the view";
    const auto resumed = Clock::now();
    Engine().SetTransportState(TransportState::Recording);
    std::this_thread::sleep_for(1s); // a second more of recording
    Engine().Stop();
    const auto stopped = Clock::now();
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNormal);

    const double recordedSeconds =
        std::chrono::duration<double>((paused - firstBlock) + (stopped - resumed)).count() + 0.064;
    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(RecordFile().string()));
    const double fileSeconds = reader.DataSize() / 32000.0;
    // Six blocks of the pause would be 0.384 s more. The device wakes the capture thread once per
    // two blocks, so the Stop may find one block finished and not yet taken: it is left (as every
    // Stop leaves the blocks it finds finished), one block less at the end.
    EXPECT_LE(fileSeconds, recordedSeconds + 0.1) << "the file holds the recorded time, not the pause";
    EXPECT_GE(fileSeconds, recordedSeconds - 0.1 - 0.064) << "the file holds the recorded time";
    // Every block that reached the file reached the view, and the time counts exactly them.
    std::size_t shown = 0;
    for (const EngineEvent& event : m_log.Of(Kind::Block))
        shown += event.block.bytes.size();
    EXPECT_EQ(shown, reader.DataSize());
    EXPECT_FLOAT_EQ(Engine().ElapsedSeconds(), static_cast<float>(reader.DataSize() / 2) / 16000.0f);
}

// A device that falls silent ends the recording after its patience, and one that never delivered a
// block was never really opened. Either way the window is asked to stop at once, and the box (shown
// by the engine's Stop, after the window has left its recording state) says which.
struct SilentDeviceCase
{
    const char* name;
    int blocksDelivered;
    std::string text;
};

class CaptureSilentDevice : public CaptureThread, public ::testing::WithParamInterface<SilentDeviceCase>
{
};

TEST_P(CaptureSilentDevice, EndsAfterThePatienceWithAStopRequestAndItsBox)
{
    const SilentDeviceCase& c = GetParam();
    UseScenario(VirtualScenarioBuilder()
                    .Capture(kDevice)
                    .Tone(440, 8000)
                    .Fast()
                    .StopsDeliveringAfter(c.blocksDelivered)
                    .Build());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 10s));
    // The virtual device's patience: three one-second waits.
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, 2900ms);
    EXPECT_LT(waited, 5s);
    EXPECT_TRUE(Boxes().empty()) << "the thread waits for no box while the window may wait for it";

    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_TRUE(Engine().Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 200ms) << "the thread has ended already";
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNoBlocks);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "Tesmira Recording");
    EXPECT_EQ(boxes[0].icon, PromptIcon::Error);

    // The file holds the blocks that came, finished; a device that never delivered made no take.
    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(RecordFile().string()));
    EXPECT_EQ(reader.DataSize(), static_cast<std::uint32_t>(c.blocksDelivered) * kBlockBytes);
    EXPECT_EQ(Engine().RecordingMade(), c.blocksDelivered > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, CaptureSilentDevice,
    ::testing::Values(
        SilentDeviceCase{"FallsSilentAfterThreeBlocks", 3,
                         "The microphone delivered no sound for 3 seconds.\n"
                         "The recording has been stopped; the file keeps the sound recorded until then."},
        SilentDeviceCase{"NeverDelivers", 0, "Unable to open the microphone"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureThread, StopEndsTheWaitForADeviceThatStoppedDeliveringAtOnce)
{
    // The thread waits for the fourth block, which never comes; Stop must not wait out the thread's
    // one-second wait for it, and the three blocks that came are in the finished file.
    UseScenario(
        VirtualScenarioBuilder().Capture(kDevice).Tone(440, 8000).Fast().StopsDeliveringAfter(3).Build());
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 3, 10s));
    std::this_thread::sleep_for(100ms); // well inside the wait for the fourth block
    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_TRUE(Engine().Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 500ms);
    EXPECT_FALSE(Engine().IsThreadRunning());
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNormal);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ReadWavData(RecordFile()).size(), 3 * kBlockBytes);
}

TEST_F(CaptureThread, AnUnpluggedDeviceThatStaysAwayEndsTheRecordingKeepingEverySampleUpToTheLoss)
{
    const auto signal = TestSignal(30 * kBlockSamples, 3);
    const auto source = Folder() / "source.wav";
    WriteWav(source, PcmFormat(1, 16000, 16), signal);
    UseScenario(
        VirtualScenarioBuilder().Capture(kDevice).WavFile(source.string()).Fast().UnpluggedAfter(5).Build());
    Engine().SetDeviceReturnPatience(300ms);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 10s));
    // The backend knows the device is gone: only the wait for it to come back, not the device's
    // patience for a silent one.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1300ms);
    EXPECT_TRUE(Boxes().empty());
    Engine().Stop();
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNoBlocks);
    const auto events = m_log.Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2].kind, Kind::StopRequest);
    ASSERT_EQ(events.back().kind, Kind::Box);
    EXPECT_EQ(events.back().box.text,
              "The microphone was disconnected.\n"
              "The recording has been stopped; the file keeps the sound recorded until then.");
    EXPECT_EQ(events.back().box.caption, "Tesmira Recording");

    const auto data = ReadWavData(RecordFile());
    ASSERT_EQ(data.size(), 5 * kBlockBytes);
    const auto expected = AsBytes(signal);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), expected.begin()));
}

TEST_F(CaptureThread, ADeviceUnpluggedWhilePausedEndsTheRecordingWithoutWaitingForTheResume)
{
    auto devices = std::make_unique<StopCountingDevices>(
        VirtualScenarioBuilder().Capture(kDevice).Tone(440, 8000).RealTime().Build());
    StopCountingDevices& counting = *devices;
    UseDevices(std::move(devices));
    Engine().SetDeviceReturnPatience(300ms);
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 3, 5s));
    const int stopsBefore = counting.CaptureStops();
    Engine().SetTransportState(TransportState::PauseRecording);
    // Unplugged only once the thread has seen the pause (it stops its device then).
    ASSERT_TRUE(tesmira::test::PollUntil([&] { return counting.CaptureStops() > stopsBefore; }, 10s));
    counting.Virtual().SetCapturePlugged(kDevice, false);
    const auto unplugged = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - unplugged, 1300ms);
    Engine().Stop();
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNoBlocks);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The microphone was disconnected.\n"
                             "The recording has been stopped; the file keeps the sound recorded until then.");
    // The file holds exactly what reached the view before the pause, finished.
    std::size_t shown = 0;
    for (const EngineEvent& event : m_log.Of(Kind::Block))
        shown += event.block.bytes.size();
    EXPECT_EQ(ReadWavData(RecordFile()).size(), shown);
}

// A disk that does not keep up never holds the capture thread: the write-behind keeps what fits in
// its bound, writes silence of the same length for the rest once the disk takes data again (so the
// file's length is the recorded time and later sound stays at its time), and the user is told at
// Stop how much was lost. Here the disk is held until every block of the source has been taken.
TEST_F(CaptureThread, ADiskThatDoesNotKeepUpLosesNothingSilently)
{
    constexpr std::size_t kBlocks = 40;
    constexpr std::size_t kHeldBlocks = 8;
    const auto signal = TestSignal(kBlocks * kBlockSamples, 9);
    const auto source = Folder() / "source.wav";
    WriteWav(source, PcmFormat(1, 16000, 16), signal);
    UseScenario(VirtualScenarioBuilder().Capture(kDevice).WavFile(source.string()).Fast().Build());
    Engine().SetWriteBehindLimit(kHeldBlocks * kBlockBytes);
    std::mutex mutex;
    std::condition_variable released;
    bool held = true;
    Engine().SetBeforeDiskWrite(
        [&]
        {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return !held; });
        });

    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, kBlocks, 10s)) << "the capture thread was held by the disk";
    {
        const std::lock_guard lock(mutex);
        held = false;
    }
    released.notify_all();
    Engine().Stop();
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitSoundLost);

    const auto data = ReadWavData(RecordFile());
    ASSERT_EQ(data.size(), kBlocks * kBlockBytes) << "the file's length is the recorded time";
    const auto expected = AsBytes(signal);
    const auto keptEnd = data.begin() + static_cast<std::ptrdiff_t>(kHeldBlocks * kBlockBytes);
    EXPECT_TRUE(std::equal(data.begin(), keptEnd, expected.begin())) << "what fitted is kept as it came";
    EXPECT_TRUE(std::all_of(keptEnd, data.end(), [](std::uint8_t b) { return b == 0; }))
        << "silence for the rest";
    EXPECT_FLOAT_EQ(Engine().ElapsedSeconds(), kBlocks * kBlockSamples / 16000.0f);

    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "2.05 seconds of sound could not be written to " + RecordFile().string() +
                                 " in time: the disk did not keep up.\n"
                                 "The file has silence of the same length in their place.");
    EXPECT_EQ(boxes[0].caption, "Tesmira Recording");
}

struct DeviceFailureCase
{
    const char* name;
    platform::VirtualScenario scenario;
    std::string text;
    int exitCode;
};

class CaptureDeviceFailure : public CaptureThread, public ::testing::WithParamInterface<DeviceFailureCase>
{
};

TEST_P(CaptureDeviceFailure, AsksTheWindowToStopWithWParam1ThenShowsItsBox)
{
    const DeviceFailureCase& c = GetParam();
    UseScenario(c.scenario);
    // An earlier recording under the same name: a recording whose device fails never cuts it.
    const std::vector<std::uint8_t> earlier = AsBytes(TestSignal(3000, 5));
    std::ofstream(RecordFile(), std::ios::binary)
        .write(reinterpret_cast<const char*>(earlier.data()), static_cast<std::streamsize>(earlier.size()));
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 10s));
    Engine().Stop();
    ASSERT_TRUE(WaitForThreadEnd());
    EXPECT_EQ(Engine().ThreadExitCode(), c.exitCode);
    EXPECT_FALSE(Engine().RecordingMade()) << "the file holds the earlier recording, not one of this run";
    std::ifstream file(RecordFile(), std::ios::binary);
    EXPECT_EQ(
        std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
        earlier);

    // The window is asked to stop before the box, which it need not wait for: it leaves its recording
    // state at once and stays usable while the box says why.
    ASSERT_TRUE(m_log.WaitFor(Kind::Box, 1, 10s));
    const auto events = m_log.Events();
    ASSERT_EQ(events.size(), 2u);
    ASSERT_EQ(events[0].kind, Kind::StopRequest);
    ASSERT_EQ(events[1].kind, Kind::Box);
    EXPECT_EQ(events[1].box.text, c.text);
    EXPECT_EQ(events[1].box.caption, "MicrophoneThread");
    EXPECT_EQ(events[1].box.icon, PromptIcon::Error);
    EXPECT_FALSE(events[1].box.ownedByWindow);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CaptureDeviceFailure,
    ::testing::Values(
        // The configured device is the second one of that direction: its id is in the text.
        DeviceFailureCase{"OpenFails",
                          VirtualScenarioBuilder()
                              .Capture("Other Microphone")
                              .Capture(EngineFixture::kDevice)
                              .OpenFails()
                              .Build(),
                          "Unable to open native record device, DevID_USB=1\n", kCaptureExitOpenFailed},
        DeviceFailureCase{"QueueFails",
                          VirtualScenarioBuilder().Capture(EngineFixture::kDevice).QueueFailsAfter(2).Build(),
                          "Unable to create record Queue\nStopping test", kCaptureExitQueueFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// A recording that reaches the WAV format's size limit (lowered here) keeps the whole frames up to
// it, says that the limit was reached (not that the disk is full) and asks the window to stop.
TEST_F(CaptureThread, TheSizeLimitStopsTheRecordingAndIsNamed)
{
    UseScenario(VirtualScenarioBuilder().Capture(kDevice).Tone(440, 8000).Fast().Build());
    Engine().SetRecordingSizeLimit(5001);
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 10s));
    Engine().Stop();
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitWriteFailed);
    EXPECT_TRUE(Engine().RecordingMade()) << "the file keeps what was recorded until the limit";
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Unable to write to file: " + RecordFile().string() +
                  "\nThe recording has reached 4 GiB, the largest size a WAV file can have.\n"
                  "The recording has been stopped; the file keeps the sound recorded until then.");
    EXPECT_EQ(boxes[0].caption, "MicrophoneThread");
    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(RecordFile().string()));
    EXPECT_EQ(reader.DataSize(), 5000u);
}

TEST(CaptureThreadProcedure, EndsAt201WithoutAContextOrAWriter)
{
    EXPECT_EQ(MicrophoneThread(nullptr), kCaptureExitNoContext);
    auto run = std::make_shared<CAudioThreadContext>();
    run->m_pShared = std::make_shared<CEngineShared>();
    run->m_bRun = true;
    EXPECT_EQ(MicrophoneThread(run), kCaptureExitNoContext);
}

} // namespace
} // namespace tesmira::audio::test
