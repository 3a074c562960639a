// What a recording and a playback say when their device is lost or falls silent, for every kind of
// loss a backend reports, and how long a capture waits: the device's own patience, or for a device
// that went away, the five seconds it may take to come back. The virtual
// devices are wrapped so that they report the loss as a sound server would.

#include "EngineTestSupport.h"

#include "audio/EngineTexts.h"
#include "platform/virtual/VirtualScenarioBuilder.h"

#include <thread>

namespace tesmira::audio::test
{
namespace
{
using platform::DeviceLoss;
using platform::VirtualScenarioBuilder;
using Kind = EngineEvent::Kind;

// A device that forwards everything to a virtual one but names its loss and its patience itself.
class ServerLikeHandle final : public platform::IWaveDeviceHandle
{
public:
    // Takes ownership of the inner device, which must not be null: the calls below forward to it
    // without a check. ServerLikeDevices::Wrap sees to that.
    ServerLikeHandle(std::unique_ptr<platform::IWaveDeviceHandle> inner, DeviceLoss loss, int patienceMs)
        : m_inner(std::move(inner)), m_loss(loss), m_patienceMs(patienceMs)
    {
    }
    bool Prepare(platform::WaveBlockHeader& header) override { return m_inner->Prepare(header); }
    bool Unprepare(platform::WaveBlockHeader& header) override { return m_inner->Unprepare(header); }
    bool Queue(platform::WaveBlockHeader& header) override { return m_inner->Queue(header); }
    bool Start() override { return m_inner->Start(); }
    bool Stop() override { return m_inner->Stop(); }
    bool Reset() override { return m_inner->Reset(); }
    bool Close() override { return m_inner->Close(); }
    bool HasPlayedOut() override { return m_inner->HasPlayedOut(); }
    bool IsLost() const override { return m_inner->IsLost(); }
    // The configured loss shows only once the virtual device is itself lost; until then the answer
    // is None. A scenario that merely stops delivering is told apart from an unplugged one by
    // IsLost, not by the loss given to the constructor.
    DeviceLoss Loss() const override { return IsLost() ? m_loss : DeviceLoss::None; }
    // Reported at any time, lost or not, so the wait for a device that is only silent can use it
    // too.
    int PatienceMs() const override { return m_patienceMs; }

private:
    std::unique_ptr<platform::IWaveDeviceHandle> m_inner;
    DeviceLoss m_loss;
    int m_patienceMs;
};

// Counts and names come straight from the virtual service; only opened devices are wrapped,
// capture and playback alike with the same loss and patience.
class ServerLikeDevices final : public platform::IWaveDeviceService
{
public:
    ServerLikeDevices(const platform::VirtualScenario& scenario, DeviceLoss loss, int patienceMs)
        : m_devices(scenario), m_loss(loss), m_patienceMs(patienceMs)
    {
    }
    int CaptureDeviceCount() const override { return m_devices.CaptureDeviceCount(); }
    std::string CaptureDeviceName(int id) const override { return m_devices.CaptureDeviceName(id); }
    int PlaybackDeviceCount() const override { return m_devices.PlaybackDeviceCount(); }
    std::string PlaybackDeviceName(int id) const override { return m_devices.PlaybackDeviceName(id); }
    std::unique_ptr<platform::IWaveDeviceHandle>
    OpenCaptureDevice(int id, const platform::WaveDeviceFormat& format,
                      platform::AutoResetEvent& completion) override
    {
        // The completion event goes to the virtual device itself, so the wrapper takes no part in
        // signalling finished blocks.
        return Wrap(m_devices.OpenCaptureDevice(id, format, completion));
    }
    std::unique_ptr<platform::IWaveDeviceHandle>
    OpenPlaybackDevice(int id, const platform::WaveDeviceFormat& format,
                       platform::AutoResetEvent& completion) override
    {
        return Wrap(m_devices.OpenPlaybackDevice(id, format, completion));
    }

private:
    std::unique_ptr<platform::IWaveDeviceHandle> Wrap(std::unique_ptr<platform::IWaveDeviceHandle> inner)
    {
        // A failed open stays a null pointer, so the caller sees the failure; a wrapper around
        // nothing would crash at its first forwarded call.
        if (!inner)
            return nullptr;
        return std::make_unique<ServerLikeHandle>(std::move(inner), m_loss, m_patienceMs);
    }

    platform::VirtualWaveDeviceService m_devices;
    DeviceLoss m_loss;
    int m_patienceMs;
};

const std::string kRecordingKept =
    "The recording has been stopped; the file keeps the sound recorded until then.";

struct CaptureLossCase
{
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    bool unplugged; // else the device falls silent
    DeviceLoss loss;
    // In milliseconds. It does not bound the wait in every case: Removed gives 30000 here and is
    // still expected to end after about five seconds.
    int patienceMs;
    std::string text;
};

class CaptureLoss : public EngineFixture, public ::testing::WithParamInterface<CaptureLossCase>
{
};

TEST_P(CaptureLoss, EndsTheRecordingWithAStopRequestAndSaysWhy)
{
    const CaptureLossCase& c = GetParam();
    // Either way the device delivers exactly three blocks first, which fixes the file size checked
    // at the end.
    VirtualScenarioBuilder builder;
    builder.Capture(kDevice).Tone(440, 8000).Fast();
    if (c.unplugged)
        builder.UnpluggedAfter(3);
    else
        builder.StopsDeliveringAfter(3);
    UseDevices(std::make_unique<ServerLikeDevices>(builder.Build(), c.loss, c.patienceMs));

    // Taken before the start, so the measured time also covers opening the device and the three
    // blocks. That can only lengthen it: the lower bounds below stay valid, and the upper ones
    // leave 1.5 seconds for it.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartRecording());
    // Longer than the longest wait expected (five seconds and the slack), but far shorter than the
    // 30 seconds of patience: a recording that waited those out would fail here.
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 10s));
    const auto waited = std::chrono::steady_clock::now() - started;
    if (c.loss == DeviceLoss::Removed)
    {
        // A device that went away may come back (a USB reset, a re-made node): it is waited for,
        // five seconds, before the recording ends.
        EXPECT_GE(waited, 5s - 100ms) << "the device was not waited for";
        EXPECT_LT(waited, 5s + 1500ms);
    }
    else if (c.unplugged)
    {
        EXPECT_LT(waited, 1s) << "a server that went away ends the recording at once";
    }
    else
    {
        // With a patience of 4000 the request must come between 3900 and 5500 ms, so a wait of
        // only three seconds fails.
        EXPECT_GE(waited, std::chrono::milliseconds(c.patienceMs - 100))
            << "the device's patience is waited out";
        EXPECT_LT(waited, std::chrono::milliseconds(c.patienceMs + 1500));
    }
    Engine().Stop();
    // The exit code is the same for every kind of loss; only the text of the box tells them apart.
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNoBlocks);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    // Three blocks of 2048 bytes make 6144. For Removed this also shows that the five seconds of
    // waiting leave no silence in the file when the device stays away.
    EXPECT_EQ(ReadWavData(RecordFile()).size(), 3u * 2048u) << "everything taken is kept";
}

// The seconds in a text follow from the case's patience: 30000 gives "30 seconds", 4000 gives "4
// seconds". ServerSilent names 30 seconds although the test sees its stop request within one, as
// the virtual device reports the loss at once.
INSTANTIATE_TEST_SUITE_P(
    Losses, CaptureLoss,
    ::testing::Values(
        CaptureLossCase{"Removed", true, DeviceLoss::Removed, 30000,
                        "The microphone was disconnected.\n" + kRecordingKept},
        CaptureLossCase{"ServerGone", true, DeviceLoss::ServerGone, 30000,
                        "The sound server stopped (it quit or closed the connection).\n" + kRecordingKept},
        CaptureLossCase{"ServerSilent", true, DeviceLoss::ServerSilent, 30000,
                        "The sound server stopped answering for 30 seconds.\n" + kRecordingKept},
        // A longer patience than a local device's three seconds is waited out in full.
        CaptureLossCase{"SilentWithItsOwnPatience", false, DeviceLoss::None, 4000,
                        "The microphone delivered no sound for 4 seconds.\n" + kRecordingKept}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlaybackLossCase
{
    const char* name;
    DeviceLoss loss;
    std::string text;
};

class PlaybackLoss : public EngineFixture, public ::testing::WithParamInterface<PlaybackLossCase>
{
};

TEST_P(PlaybackLoss, EndsThePlaybackWithAStopRequestAndSaysWhy)
{
    const PlaybackLossCase& c = GetParam();
    // The signal has to outlast the three blocks played before the device goes, or the playback
    // would reach its end and no loss would be told.
    WriteWav(m_config.PlaybackWavFile, PcmFormat(1, 16000, 16), TestSignal(64000, 2));
    // The patience of 30 seconds is not waited out: the stop request is expected within ten.
    UseDevices(std::make_unique<ServerLikeDevices>(
        VirtualScenarioBuilder().Playback(kDevice).ToMemory().Fast().UnpluggedAfter(3).Build(), c.loss,
        30000));
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 10s));
    Engine().Stop();
    EXPECT_EQ(Engine().ThreadExitCode(), kPlaybackExitDeviceLost);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
}

// Unlike the recording's text, the one for a silent server names no number of seconds, so these
// cases carry no patience of their own.
INSTANTIATE_TEST_SUITE_P(
    Losses, PlaybackLoss,
    ::testing::Values(PlaybackLossCase{"ServerGone", DeviceLoss::ServerGone,
                                       "The sound server stopped (it quit or closed the connection).\n"
                                       "The playback has been stopped before the end of the file."},
                      PlaybackLossCase{"ServerSilent", DeviceLoss::ServerSilent,
                                       "The sound server stopped answering.\n"
                                       "The playback has been stopped before the end of the file."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmira::audio::test
