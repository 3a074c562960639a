// The ALSA mixer calls against a private PulseAudio daemon: the tests' ALSA configuration defines a
// control device of the pulse plugin bound to the daemon's null sink, and a level set through the
// mixer control wrapper must show as the sink's volume in pactl.

#include "AlsaTestConfig.h"
#include "PulseHarness.h"
#include "TestSandbox.h"

#include "../mixer/MixerTestSupport.h"
#include "mixer/CAudioCtrl.h"
#include "mixer/CAudioDevice.h"
#include "mixer/CMixerControls.h"
#include "platform/alsa/AlsaMixerService.h"
#include "platform/alsa/AlsaWaveDeviceService.h"
#include "settings/CConfiguration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <regex>

namespace tesmira::mixer::test
{
namespace
{
using tesmira::test::AlsaTestConfig;
using tesmira::test::AlsaTestSettings;
using tesmira::test::PulseHarness;
using tesmira::test::TestSandbox;

constexpr const char* kSink = "tesmira_speakerphone";
constexpr const char* kDescription = "Olvek SPEAK 410 USB";
constexpr const char* kControl = "tesmira_pulse";

struct SinkState
{
    long volume = -1;
    bool muted = false;
};

class AlsaMixerOnPulse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string missing = PulseHarness::MissingTools();
        if (!missing.empty())
            GTEST_SKIP() << "missing: " << missing;
        m_pulse.emplace(m_sandbox.Root() / "pulse");
        std::string error;
        ASSERT_TRUE(m_pulse->Start(kSink, kDescription, 16000, error)) << error << "\n" << m_pulse->Log();
        AlsaTestSettings settings;
        settings.captureFile = m_sandbox.Root() / "mic.raw";
        settings.playbackFile = m_sandbox.Root() / "speaker.raw";
        settings.pulseServer = m_pulse->ServerAddress();
        settings.pulseSink = kSink;
        settings.pulseDescription = kDescription;
        m_config.emplace(m_sandbox, settings);
        // Every wave device here belongs to no card, so its mixer is the pulse control device.
        m_mixers.emplace([](bool, int) { return -1; }, kControl);
        m_mixer = m_mixers->MixerCount() - 1;
        ASSERT_GE(m_mixer, 0);
        ASSERT_EQ(m_mixers->ControlName(m_mixer), kControl);
    }

    // The sink's raw volume (first channel) and mute as pactl lists them.
    SinkState Sink() const
    {
        const std::string command = "pactl --server='" + m_pulse->ServerAddress() + "' list sinks";
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[4096];
            for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                output.append(buffer, n);
            pclose(pipe);
        }
        SinkState state;
        const std::size_t block = output.find(std::string("Name: ") + kSink);
        if (block == std::string::npos)
            return state;
        const std::string rest = output.substr(block);
        std::smatch match;
        if (std::regex_search(rest, match, std::regex(R"(\n\s*Volume:\s*[\w-]+:\s*(\d+))")))
            state.volume = std::stol(match[1]);
        if (std::regex_search(rest, match, std::regex(R"(\n\s*Mute:\s*(yes|no))")))
            state.muted = match[1] == "yes";
        return state;
    }

    TestSandbox m_sandbox;
    std::optional<PulseHarness> m_pulse;
    std::optional<AlsaTestConfig> m_config;
    std::optional<platform::AlsaMixerService> m_mixers;
    int m_mixer = -1;
};

TEST_F(AlsaMixerOnPulse, VolumeAndMuteOfTheSpeakerLineMoveTheSink)
{
    FakeWaveDevices waves({}, {kDescription});
    CAudioDevice device(waves, *m_mixers);
    ASSERT_EQ(device.FindWaveOutDevice(kDescription, true), m_mixer);
    const int line = device.FindLineNumber(CAudioDevice::kPlayback);
    ASSERT_EQ(line, 0);

    CAudioCtrl control(*m_mixers);
    ASSERT_TRUE(control.Open(m_mixer, line, -1));
    EXPECT_EQ(control.SwitchKind(), CAudioCtrl::kSwitchDestination);

    control.SetVolume(32768); // half way: 32769 on the plugin's 0..65536 scale
    EXPECT_EQ(Sink().volume, 32769);
    control.SetVolume(65535);
    EXPECT_EQ(Sink().volume, 65536);
    control.SetSwitch(1, true);
    EXPECT_TRUE(Sink().muted);
    control.SetSwitch(0, true);
    EXPECT_FALSE(Sink().muted);
}

TEST_F(AlsaMixerOnPulse, StartLevelsReachTheSinkThroughTheKeptMasterControl)
{
    FakeWaveDevices waves({kDescription}, {kDescription});
    settings::CConfiguration config;
    config.RecordingDevice = kDescription;
    config.PlaybackDevice = kDescription;
    PromptScope prompts;
    CMixerControls controls(waves, *m_mixers, &config, [](std::chrono::milliseconds) {});

    controls.SetRecordControl(controls.CreateRecordControls());
    ASSERT_NE(controls.RecordControl(), nullptr);
    controls.SetPlaybackControl(
        controls.CreatePlaybackControls(config.PlaybackDevice, platform::TransportState::Recording));
    ASSERT_NE(controls.PlaybackMasterControl(), nullptr);
    controls.ApplyLevels(65535, 16384);
    EXPECT_EQ(Sink().volume, 16384);
    // The speaker slider sets the kept controls directly.
    controls.PlaybackMasterControl()->SetVolume(49152);
    EXPECT_EQ(Sink().volume, 49153);
    EXPECT_TRUE(prompts.Texts().empty());
}

// The sound server's PCMs, opened for real to learn their card, reach none: their levels are the
// fallback control's, wired as the program wires the ALSA backend.
TEST_F(AlsaMixerOnPulse, TheServersPcmsReachNoCardAndTakeTheFallbackControl)
{
    platform::AlsaWaveDeviceService waves;
    platform::AlsaMixerService mixers(
        [&waves](bool capture, int id)
        { return capture ? waves.CardOfCaptureDevice(id) : waves.CardOfPlaybackDevice(id); },
        kControl);
    const int fallback = mixers.MixerCount() - 1;
    ASSERT_EQ(mixers.ControlName(fallback), kControl);
    CAudioDevice device(waves, mixers);
    EXPECT_EQ(device.FindWaveOutDevice(kDescription, true), fallback);
    EXPECT_EQ(device.FindWaveInDevice(kDescription, true), fallback);
    for (int id = 0, n = waves.PlaybackDeviceCount(); id < n; ++id)
    {
        if (waves.PlaybackDeviceName(id) == kDescription)
        {
            EXPECT_EQ(mixers.MixerOfPlaybackDevice(id), std::optional<int>(fallback)) << "named, not guessed";
        }
    }
}

} // namespace
} // namespace tesmira::mixer::test
