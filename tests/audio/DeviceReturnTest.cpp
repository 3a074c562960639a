// A capture device that goes away for a moment and comes back under the same name: the recording
// goes on, the time it was away is silence of that length in the file (and in the elapsed time the
// window is shown), and the user is told at Stop; a device that stays away past the patience, or
// one that comes back too late, ends the recording as any lost device does. On virtual devices
// whose scenario unplugs them after some blocks and plugs them in again a given time later.

#include "EngineTestSupport.h"

#include "audio/CWaveInDevice.h"
#include "audio/DeviceLossText.h"
#include "audio/DeviceReturn.h"
#include "audio/EngineTexts.h"
#include "platform/DebugOutput.h"
#include "platform/virtual/VirtualScenarioBuilder.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace tesmira::audio::test
{
namespace
{
using platform::VirtualScenarioBuilder;
using Kind = EngineEvent::Kind;

constexpr std::size_t kBlockSamples = 1024;
constexpr std::size_t kBlockBytes = 2048;
const std::string kDisconnected =
    "The microphone was disconnected.\n"
    "The recording has been stopped; the file keeps the sound recorded until then.";

std::string AwayOnce(const char* who, double seconds)
{
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", seconds);
    return std::string(who) + " was away for " + number +
           " seconds during the recording (disconnected for a moment, or suspended by the sound server); the "
           "recording went on when it came back.\nThe file has silence of the same length in its place.";
}

double Rms(const std::vector<std::uint8_t>& data, std::size_t fromSample, std::size_t samples)
{
    double sum = 0;
    for (std::size_t i = fromSample; i < fromSample + samples && 2 * i + 1 < data.size(); ++i)
    {
        const auto value =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
        sum += static_cast<double>(value) * value;
    }
    return std::sqrt(sum / static_cast<double>(samples));
}

using DeviceReturn = EngineFixture;

// Unplugged after 8 blocks of a 440 Hz tone (never two zero samples in a row) and back 400 ms later.
TEST_F(DeviceReturn, ADeviceBackWithinThePatienceLeavesSilenceOfItsTimeAwayAndIsToldAtStop)
{
    UseScenario(VirtualScenarioBuilder()
                    .Capture(kDevice)
                    .Tone(440, 8000)
                    .RealTime()
                    .UnpluggedAfter(8)
                    .BackAfter(400)
                    .Build());
    ASSERT_TRUE(StartRecording());
    // 8 blocks, at least 400 ms of silence (7 notices), then the tone again.
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 40, 20s));
    Engine().Stop();
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNormal);
    EXPECT_EQ(m_log.Count(Kind::StopRequest), 0u) << "the window was asked to stop";

    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const double seconds = SecondsAway(boxes[0].text);
    EXPECT_EQ(boxes[0].text, AwayOnce("The microphone", seconds));
    EXPECT_EQ(boxes[0].caption, "Tesmira Recording");
    EXPECT_EQ(boxes[0].icon, platform::PromptIcon::Warning);

    const auto data = ReadWavData(RecordFile());
    const SilentRun gap = LongestSilence(data);
    EXPECT_EQ(gap.start, 8 * kBlockSamples) << "the silence stands where the sound stopped";
    // The device could not be back before 400 ms; the tone restarts on a zero sample.
    EXPECT_GE(gap.samples, 400u * 16 - 16);
    EXPECT_LT(gap.samples, 2000u * 16) << "far longer than the device was away";
    EXPECT_NEAR(static_cast<double>(gap.samples) / 16000.0, seconds, 0.0051 + 2.0 / 16000)
        << "the report says another length";
    EXPECT_GT(Rms(data, gap.start + gap.samples, kBlockSamples), 4000.0) << "the tone did not come back";

    // The window was shown everything the file holds, the silence included, and the time with it.
    std::size_t shown = 0;
    for (const EngineEvent& event : m_log.Of(Kind::Block))
        shown += event.block.bytes.size();
    EXPECT_EQ(shown, data.size());
    EXPECT_NEAR(m_log.Of(Kind::Block).back().block.elapsedSeconds, static_cast<double>(data.size()) / 32000.0,
                1e-3);
}

TEST_F(DeviceReturn, ADeviceBackOnlyAfterThePatienceEndsTheRecordingAsALostOne)
{
    UseScenario(VirtualScenarioBuilder()
                    .Capture(kDevice)
                    .Tone(440, 8000)
                    .Fast()
                    .UnpluggedAfter(5)
                    .BackAfter(1500)
                    .Build());
    Engine().SetDeviceReturnPatience(300ms);
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 10s));
    Engine().Stop();
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNoBlocks);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << boxes.back().text;
    EXPECT_EQ(boxes[0].text, kDisconnected);
    EXPECT_EQ(ReadWavData(RecordFile()).size(), 5 * kBlockBytes) << "nothing after the loss";
}

// Stop pressed while the recording waits for its device: the wait ends at once, the file keeps the
// sound up to the loss, and the user is told the device went (the end of the take is missing).
TEST_F(DeviceReturn, StopWhileWaitingForTheDeviceEndsAtOnceAndSaysItWasDisconnected)
{
    UseScenario(
        VirtualScenarioBuilder().Capture(kDevice).Tone(440, 8000).RealTime().UnpluggedAfter(4).Build());
    std::mutex mutex;
    std::condition_variable changed;
    bool waiting = false;
    auto previousSink = platform::SetDebugSink(
        [&](std::string_view text)
        {
            if (text.find("waiting for \"" + std::string(kDevice) + "\" to come back") ==
                std::string_view::npos)
                return;
            {
                const std::lock_guard lock(mutex);
                waiting = true;
            }
            changed.notify_all();
        });
    ASSERT_TRUE(StartRecording());
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return waiting; })) << "the device was not waited for";
    }
    const auto stopping = std::chrono::steady_clock::now();
    Engine().Stop();
    platform::SetDebugSink(previousSink);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 1s) << "Stop waited for the device's patience";
    EXPECT_FALSE(Engine().IsThreadRunning());
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNoBlocks);
    EXPECT_EQ(m_log.Count(Kind::StopRequest), 0u) << "a stop request for a window that is stopping";
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kDisconnected);
    EXPECT_EQ(ReadWavData(RecordFile()).size(), 4 * kBlockBytes);
}

// Only recording time counts as time away: a wait spent paused adds no silence, and the device comes
// back stopped, to be started by the resume.
enum class Away
{
    None,        // no recording time went by
    UntilPaused, // from the sound's end until the pause was seen
    UntilTheEnd, // from the sound's end until the device was back, or the patience ran out
};

struct WaitCase
{
    const char* name;
    bool wasRecording;
    bool recordingMeanwhile;
    bool pluggedBack;
    bool expectBack;
    bool expectStarted;
    Away away;
};

class DeviceReturnWaitTest : public ::testing::TestWithParam<WaitCase>
{
};

TEST_P(DeviceReturnWaitTest, CountsOnlyRecordingTimeAndOpensTheDeviceOfTheNameAgain)
{
    const WaitCase& c = GetParam();
    platform::VirtualWaveDeviceService devices(
        VirtualScenarioBuilder().Capture("Other Mic").Fast().Capture("Mic").Fast().Build());
    CWaveInDevice device(devices);
    device.SetCount(6);
    device.SetFormat(PcmFormat(1, 16000, 16), 2048);
    devices.SetCapturePlugged("Mic", false);
    constexpr auto kAway = 200ms;
    std::thread plug(
        [&]
        {
            if (!c.pluggedBack)
                return;
            std::this_thread::sleep_for(kAway);
            devices.SetCapturePlugged("Mic", true);
        });
    DeviceReturnWait wait;
    wait.running = [] { return true; };
    wait.recording = [&c] { return c.recordingMeanwhile; };
    wait.deviceName = "Mic";
    const auto lost = CaptureClock::now();
    wait.deadline = lost + 2s;
    wait.wasRecording = c.wasRecording;
    constexpr auto kInFlight = 300ms; // the sound ended this long before the loss was seen
    wait.soundEndedAt = lost - kInFlight;
    const DeviceReturnResult result = WaitForDeviceReturn(device, devices, wait);
    const auto waited = CaptureClock::now() - lost;
    plug.join();

    EXPECT_EQ(result.back, c.expectBack);
    EXPECT_EQ(device.IsOpen(), c.expectBack);
    EXPECT_EQ(device.GetDeviceId(), c.expectBack ? 1 : -1) << "not the device of that name";
    EXPECT_EQ(result.started, c.expectStarted);
    switch (c.away)
    {
    case Away::None:
        EXPECT_EQ(result.away, CaptureClock::duration::zero());
        break;
    case Away::UntilPaused:
        EXPECT_GE(result.away, kInFlight);
        EXPECT_LT(result.away, kInFlight + kAway) << "time paused counted";
        break;
    case Away::UntilTheEnd:
        EXPECT_GE(result.away, kInFlight + (c.pluggedBack ? kAway : 2s));
        EXPECT_LE(result.away, kInFlight + waited);
        break;
    }
    if (!c.pluggedBack)
    {
        EXPECT_GE(waited, 2s) << "the patience was not waited out";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceReturnWaitTest,
    ::testing::Values(WaitCase{"Recording", true, true, true, true, true, Away::UntilTheEnd},
                      WaitCase{"PausedThroughout", false, false, true, true, false, Away::None},
                      WaitCase{"PausedDuringTheWait", true, false, true, true, false, Away::UntilPaused},
                      WaitCase{"NeverBack", true, true, false, false, false, Away::UntilTheEnd}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceReturnRules, OnlyALostDeviceMayComeBackNotALostServer)
{
    using platform::DeviceLoss;
    EXPECT_TRUE(MayComeBack(DeviceLoss::Removed));
    EXPECT_TRUE(MayComeBack(DeviceLoss::FarEndRemoved));
    EXPECT_FALSE(MayComeBack(DeviceLoss::ServerGone));
    EXPECT_FALSE(MayComeBack(DeviceLoss::ServerSilent));
    EXPECT_FALSE(MayComeBack(DeviceLoss::None));
}

// Where the sound of a lost device ended: what it delivered since it started, on the clock, but
// never after the loss was seen nor more than half a second before it (a clock that drifts).
TEST(DeviceReturnRules, TheSoundEndsWhereTheDeliveredFramesReachWithinHalfASecondOfTheLoss)
{
    const CaptureClock::time_point start{};
    const struct
    {
        std::uint64_t frames;
        std::chrono::milliseconds seen;
        std::chrono::milliseconds ended;
    } cases[] = {
        {16000, 1100ms, 1000ms}, // a second delivered, the loss seen 100 ms later
        {16000, 1000ms, 1000ms},
        {17600, 1000ms, 1000ms}, // a device clock running fast: never after the loss was seen
        {8000, 1000ms, 500ms},   // half a second short of the loss: all of it in flight
        {0, 1000ms, 500ms},      // much earlier: the bound
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundEndedAt(start, c.frames, 16000, start + c.seen), start + c.ended)
            << c.frames << " frames";

    EXPECT_EQ(FramesIn(1500ms, 16000), 24000u);
    EXPECT_EQ(FramesIn(std::chrono::microseconds(31), 16000), 0u);
    EXPECT_EQ(FramesIn(std::chrono::microseconds(32), 16000), 1u);
    EXPECT_EQ(FramesIn(-5ms, 16000), 0u);
}

TEST(DeviceReturnRules, TheReportSaysWhoWasAwayHowOftenAndHowLong)
{
    EXPECT_EQ(DeviceAwayText({1, 24000}, 16000, false), AwayOnce("The microphone", 1.5));
    EXPECT_EQ(DeviceAwayText({1, 800}, 16000, true),
              AwayOnce("The microphone or the loudspeaker recorded as the far end", 0.05));
    EXPECT_EQ(
        DeviceAwayText({3, 40000}, 16000, false),
        "The microphone was away 3 times during the recording, for 2.50 seconds in all (disconnected for a "
        "moment, or suspended by the sound server); the recording went on each time it came back.\n"
        "The file has silence of the same length in their place.");
}

} // namespace
} // namespace tesmira::audio::test
