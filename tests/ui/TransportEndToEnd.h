/*
 * Builds a complete recorder window over simulated sound hardware, so that tests can press its
 * buttons and read back what was recorded, played or asked. A test first calls Build, optionally
 * with faults chosen in DeviceSetup, then drives the window through the small helpers. The
 * simulated services and the prompt are also installed as the process-wide current ones, through
 * raw pointers to objects the fixture owns. TearDown therefore takes the window apart and puts the
 * earlier services back before those objects are destroyed.
 */
#pragma once
// The transport's end-to-end fixture: the real main window with its engine, view, mixer controls and
// transport, on virtual devices that record a tone and play into memory, with temporary settings and
// a prompt that records every box and answers it.

#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "platform/CurrentMixerService.h"
#include "platform/IWaveDeviceService.h"
#include "platform/RecordingPrompt.h"
#include "platform/virtual/VirtualMixerBuilder.h"
#include "platform/virtual/VirtualMixerService.h"
#include "platform/virtual/VirtualScenarioBuilder.h"
#include "platform/virtual/VirtualWaveDeviceService.h"
#include "settings/COptionsDlg.h"
#include "settings/DialogControls.h"
#include "transport/CBlockArrivedEvent.h"
#include "transport/TransportState.h"
#include "ui/CMainWindowTransport.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ConversionProgress.h"
#include "ui/ResourceIds.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>

namespace tesmira::ui
{

namespace fs = std::filesystem;
using platform::PromptIcon;
using platform::PromptResult;
using namespace std::chrono_literals;

using test::BlockCounter;
using test::WaitUntil;

// One name serves the capture device, the playback device, the mixer and both device settings.
// They have to agree, because the settings pick devices by name and Played looks up its output by
// it.
constexpr const char* kDevice = "Virtual Speakerphone";

// The defaults describe a unit that works, so a test sets only the fault it needs.
struct DeviceSetup
{
    bool captureNeverDelivers = false;
    bool captureOpenFails = false;
    // Any negative number means the device is never unplugged; 0 is a real setting and is passed
    // on to the builder.
    int captureUnpluggedAfter = -1; // blocks
    bool playbackOpenFails = false;
    int playbackUnpluggedAfter = -1; // blocks
    // The capture device's wave-input destination has a volume and a mute control; without them, and
    // with one source only, there is nothing to make a record control of.
    bool recordControl = true;
    // Message boxes as the program shows them (the window's own prompt) instead of a recording prompt.
    bool desktopPrompt = false;
};

class TransportEndToEnd : public ::testing::Test
{
protected:
    // Not a SetUp override: each test calls it itself, before any helper, because the window, the
    // counter and the settings are null until then.
    void Build(const DeviceSetup& setup = {})
    {
        test::EnsureApplication();
        m_previousPrompt = platform::SetCurrentPrompt(setup.desktopPrompt ? nullptr : &prompt);
        prompt.SetDefaultAnswer(PromptResult::No);

        platform::VirtualScenarioBuilder devices;
        // The builder's calls apply to the device named last, so the capture faults must stand
        // before Playback is called and the playback faults after it.
        devices.Capture(kDevice).Tone(440, 8000).RealTime();
        if (setup.captureNeverDelivers)
            devices.StopsDeliveringAfter(0);
        if (setup.captureOpenFails)
            devices.OpenFails();
        if (setup.captureUnpluggedAfter >= 0)
            devices.UnpluggedAfter(setup.captureUnpluggedAfter);
        devices.Playback(kDevice).ToMemory().RealTime();
        if (setup.playbackOpenFails)
            devices.OpenFails();
        if (setup.playbackUnpluggedAfter >= 0)
            devices.UnpluggedAfter(setup.playbackUnpluggedAfter);
        waves = std::make_unique<platform::VirtualWaveDeviceService>(devices.Build());

        platform::VirtualMixerBuilder mixerBuilder;
        // Index 0 is the only capture and the only playback device built above, so this mixer
        // belongs to both.
        mixerBuilder.Mixer(kDevice).CaptureDevices({0}).PlaybackDevices({0});
        mixerBuilder.Destination(platform::kComponentDstWaveIn, "Capture");
        if (setup.recordControl)
            mixerBuilder.Control(platform::kControlTypeVolume).Control(platform::kControlTypeMute);
        else
            mixerBuilder.Source(platform::kComponentSrcMicrophone, "Mic")
                .Control(platform::kControlTypeVolume);
        // Control also attaches to what was named last: the speaker destination gets a volume and
        // a mute, and its PCM source gets a pair of its own.
        mixerBuilder.Destination(platform::kComponentDstSpeakers, "Speaker")
            .Control(platform::kControlTypeVolume)
            .Control(platform::kControlTypeMute)
            .Source(platform::kComponentSrcWaveOut, "PCM")
            .Control(platform::kControlTypeVolume)
            .Control(platform::kControlTypeMute);
        mixers = std::make_unique<platform::VirtualMixerService>(mixerBuilder.Build().value());
        m_previousWaves = platform::SetCurrentWaveDeviceService(waves.get());
        m_previousMixers = platform::SetCurrentMixerService(mixers.get());

        folder = sandbox.DataHome() / "waves";
        fs::create_directories(folder);
        config = std::make_unique<settings::CConfiguration>();
        config->RecordingDevice = kDevice;
        config->PlaybackDevice = kDevice;
        config->MicrophoneFile = (folder / "first.wav").string();
        config->RecordedDir = folder.string() + "/";
        config->SpeakerFile = "";
        config->PlaybackWavFile = "";
        config->Save();

        window = std::make_unique<CRecUtilDlg>(config.get(), &m_bDeviceSelection, nullptr);
        window->SetFileChooser(&chooser);
        // The order matters: the transport needs the window, the counter needs the transport, and
        // the filter is in place before the dialog is initialised and shown.
        parts = std::make_unique<CMainWindowTransport>(*window, *config, *waves, *mixers);
        counter = std::make_unique<BlockCounter>(parts->Transport());
        window->installEventFilter(counter.get());
        window->OnInitDialog();
        window->show();
    }

    void TearDown() override
    {
        // The window must stop calling the counter before the transport the counter was made with
        // goes away. The transport goes before the window because it was built on a reference to
        // it.
        if (window)
            window->removeEventFilter(counter.get());
        parts.reset();
        window.reset();
        platform::SetCurrentWaveDeviceService(m_previousWaves);
        platform::SetCurrentMixerService(m_previousMixers);
        platform::SetCurrentPrompt(m_previousPrompt);
    }

    void Click(int id) { test::Click(*window, id); }
    void ClickStop() { test::ClickStop(*window); }
    bool Enabled(int id) const { return window->GetDlgItem(id)->isEnabled(); }
    std::string TimeEdit() const
    {
        return qobject_cast<QLineEdit*>(window->GetDlgItem(IDC_TIME_EDIT))->text().toStdString();
    }
    QSlider* Position() const { return window->Slider(IDC_POSITION_SLIDER); }
    platform::TransportState State() const { return window->TransportState(); }
    // Recordings are looked for here, in RecordedDir, and not under the first.wav name that Build
    // puts in MicrophoneFile.
    std::string RecordFile() const { return (folder / "TesmiraRecorded.wav").string(); }

    // Records until at least `blocks` blocks have reached the window.
    void RecordBlocks(int blocks)
    {
        // Returns with the recording still running. A failed ASSERT leaves only this helper, so
        // the calling test goes on after it.
        Click(IDC_RECORD);
        ASSERT_EQ(State(), platform::TransportState::Recording);
        ASSERT_TRUE(WaitUntil([&] { return counter->whileRunning >= blocks; }));
    }

    // A mono 16-bit file at 16000 Hz whose samples count up, so any skip or repeat shows.
    fs::path RampFile(int samples)
    {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < samples; ++i)
        {
            // The mask keeps samples from 0 to 32767, so the ramp starts again at 0 after 32768
            // samples, about 2.05 seconds. The low byte goes first, as WAV wants it: sample 300 is
            // 0x012c and is stored as 2c 01.
            const auto value = static_cast<std::uint16_t>(i & 0x7fff);
            bytes.push_back(static_cast<std::uint8_t>(value & 0xff));
            bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        }
        const fs::path path = folder / "ramp.wav";
        test::WriteWav(path, 1, 16000, static_cast<std::uint32_t>(bytes.size()), bytes);
        return path;
    }
    std::vector<std::uint8_t> Played() const
    {
        // Turned into unsigned bytes so that it compares directly with bytes such as RampFile
        // writes.
        const std::vector<char> output = waves->PlaybackOutput(kDevice);
        return {output.begin(), output.end()};
    }

    test::TestSandbox sandbox;
    fs::path folder;
    platform::RecordingPrompt prompt;
    test::ScriptedChooser chooser;
    std::unique_ptr<platform::VirtualWaveDeviceService> waves;
    std::unique_ptr<platform::VirtualMixerService> mixers;
    std::unique_ptr<settings::CConfiguration> config;
    std::unique_ptr<CRecUtilDlg> window;
    std::unique_ptr<CMainWindowTransport> parts;
    std::unique_ptr<BlockCounter> counter;

    // For a test that opens a second window over the same settings; it lives here so that it
    // outlasts that window, whose constructor takes its address.
    bool nextStartDeviceSelection = false;

private:
    bool m_bDeviceSelection = false;
    platform::IPrompt* m_previousPrompt = nullptr;
    platform::IWaveDeviceService* m_previousWaves = nullptr;
    platform::IMixerService* m_previousMixers = nullptr;
};

} // namespace tesmira::ui
