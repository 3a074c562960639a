// The window through the sound server's whole life, on a private PulseAudio and a private PipeWire:
// a speakerphone plugged in after the window opened, a server that goes away and comes back while the
// window is Ready, and Record or Play while it is gone. Levels must follow the unit whenever it
// appears, the window must find the server again by itself, and it must say plainly when there is none.

#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "TestSoundServer.h"
#include "display/COSCView.h"
#include "platform/RecordingPrompt.h"
#include "platform/backends/AudioBackend.h"
#include "platform/pulse/PulseConnection.h"
#include "settings/CConfiguration.h"
#include "settings/CRegHelper.h"
#include "transport/TransportState.h"
#include "ui/CMainWindowTransport.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QImage>
#include <QPixmap>
#include <QSlider>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

namespace tesmira::ui
{
namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::PromptResult;
using test::WaitUntil;

constexpr const char* kCard = "Olvek SPEAK 410 USB";
constexpr std::uint32_t kRate = 16000;

template <typename Unit = std::chrono::milliseconds>
long long Since(std::chrono::steady_clock::time_point then)
{
    return std::chrono::duration_cast<Unit>(std::chrono::steady_clock::now() - then).count();
}

class SoundServerLife : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        server = test::MakeTestSoundServer(GetParam(), sandbox.Root() / "server");
        ASSERT_NE(server, nullptr);
        if (const std::string missing = server->MissingTools(); !missing.empty())
            GTEST_SKIP() << "not installed: " << missing;
        std::string error;
        ASSERT_TRUE(server->Start(kRate, error)) << error << "\n" << server->Log();
        sandbox.SetEnv("PULSE_SERVER", server->ServerAddress());
        backend = platform::AudioBackend::Install({platform::AudioBackendChoice::Kind::Pulse, {}}, error);
        ASSERT_NE(backend, nullptr) << error;
        connection = platform::PulseConnection::ForProcess();

        m_previousPrompt = platform::SetCurrentPrompt(&prompt);
        m_promptSet = true;
        prompt.SetDefaultAnswer(PromptResult::No);

        folder = sandbox.DataHome() / "waves";
        fs::create_directories(folder);
        config = std::make_unique<settings::CConfiguration>();
        config->RecordingDevice = kCard;
        config->PlaybackDevice = kCard;
        config->MicrophoneFile = (folder / "first.wav").string();
        config->RecordedDir = folder.string() + "/";
        config->SpeakerFile = "";
        config->PlaybackWavFile = "";
    }

    void TearDown() override
    {
        if (window)
        {
            window->removeEventFilter(counter.get());
            parts.reset();
            window.reset();
        }
        connection.reset();
        backend.reset();
        if (m_promptSet)
            platform::SetCurrentPrompt(m_previousPrompt);
        if (server)
            server->Stop();
    }

    void OpenWindow()
    {
        config->Save();
        window = std::make_unique<CRecUtilDlg>(config.get(), &m_bDeviceSelection, nullptr);
        window->SetFileChooser(&chooser);
        parts = std::make_unique<CMainWindowTransport>(*window, *config, backend->WaveDevices(),
                                                       backend->Mixers());
        counter = std::make_unique<test::BlockCounter>(parts->Transport());
        window->installEventFilter(counter.get());
        window->OnInitDialog();
        window->show();
    }

    void AddSpeakerphone(const char* description = "SPEAK 410 Mono", const char* card = kCard)
    {
        ASSERT_EQ(server->AddSpeakerphone("usb", description, card).size(), 2u) << server->Log();
        // The program hears of a new unit from the server's events, a moment after it is there.
        const auto known = [&]
        {
            return connection->QueryDevice(true, "usb_mic").has_value() &&
                   connection->QueryDevice(false, "usb_spk").has_value();
        };
        ASSERT_TRUE(WaitUntil(known, 10s)) << server->Log();
    }

    // A device's volume in percent as pactl shows it ("Volume: mono: 39322 /  60% / ..."); -1 if unknown.
    int ServerPercent(const char* what, const std::string& name) const
    {
        std::string output;
        if (!server->RunTool({"pactl", what, name}, &output))
            return -1;
        const auto slash = output.find('/');
        const auto percent = output.find('%', slash);
        if (slash == std::string::npos || percent == std::string::npos)
            return -1;
        return std::stoi(output.substr(slash + 1, percent - slash - 1));
    }

    QString ViewStatus() const
    {
        const auto* view = window->findChild<display::COSCView*>();
        return view != nullptr ? view->Status() : QString();
    }

    QSlider* Slider(int id) const { return window->Slider(id); }
    platform::TransportState State() const { return window->TransportState(); }

    // Records until a few blocks came in, then stops without keeping the recording.
    void RecordAMoment()
    {
        test::Click(*window, IDC_RECORD);
        ASSERT_EQ(State(), platform::TransportState::Recording)
            << (prompt.Count() != 0 ? prompt.Requests().back().text : "");
        ASSERT_TRUE(WaitUntil([&] { return counter->whileRunning >= 2; }, 10s)) << server->Log();
        test::ClickStop(*window);
    }

    test::TestSandbox sandbox;
    std::unique_ptr<test::TestSoundServer> server;
    std::unique_ptr<platform::AudioBackend> backend;
    std::shared_ptr<platform::PulseConnection> connection;
    fs::path folder;
    platform::RecordingPrompt prompt;
    test::ScriptedChooser chooser;
    std::unique_ptr<settings::CConfiguration> config;
    std::unique_ptr<CRecUtilDlg> window;
    std::unique_ptr<CMainWindowTransport> parts;
    std::unique_ptr<test::BlockCounter> counter;

private:
    bool m_bDeviceSelection = false;
    bool m_promptSet = false;
    platform::IPrompt* m_previousPrompt = nullptr;
};

// The common case: the window is open before the speakerphone is plugged in. Its levels chosen in an
// earlier run are the ones Record sets, and a slider drives the unit at once, Record or not.
TEST_P(SoundServerLife, AUnitPluggedInLateGetsTheStoredLevelsAtRecordAndTheSlidersDriveItAtOnce)
{
    config->MicrophoneVolume = 32768; // 50 %
    config->MicrophoneVolumeChosen = true;
    config->SpeakersVolume = 19661; // 30 %
    config->SpeakersVolumeChosen = true;
    OpenWindow();
    ASSERT_EQ(Slider(IDC_MICROPHONE_VOLUME)->value(), 50);

    AddSpeakerphone();
    ASSERT_EQ(ServerPercent("get-sink-volume", "usb_spk"), 100);
    Slider(IDC_SPEAKER_VOLUME)->setSliderPosition(70); // as a drag of the slider moves it
    EXPECT_TRUE(WaitUntil([&] { return ServerPercent("get-sink-volume", "usb_spk") == 70; }, 5s))
        << "the slider did not reach the unit: " << ServerPercent("get-sink-volume", "usb_spk") << " %";

    RecordAMoment();
    EXPECT_EQ(ServerPercent("get-source-volume", "usb_mic"), 50) << "Record did not set the stored level";
    EXPECT_EQ(ServerPercent("get-sink-volume", "usb_spk"), 70);
    EXPECT_EQ(Slider(IDC_MICROPHONE_VOLUME)->value(), 50);
    EXPECT_EQ(config->MicrophoneVolume, 32768u) << "the unit's arrival overwrote the stored level";
}

// The first start: the settings name no device yet, and a speakerphone of a known model is (or comes)
// there. The sliders show the levels the unit has, as the desktop does, and drive it at once, before
// any Record has chosen the devices.
TEST_P(SoundServerLife, AtTheFirstStartTheSlidersShowAKnownUnitsLevelsAndDriveIt)
{
    // Plugged in after the start, then (the unit stays) a start with the unit there.
    for (const bool late : {true, false})
    {
        SCOPED_TRACE(late ? "plugged in after the start" : "plugged in before the start");
        if (window)
        {
            window->removeEventFilter(counter.get());
            parts.reset();
            window.reset();
            // A first start again: no settings file, the unit left plugged in.
            fs::remove(settings::CRegHelper::FileForSubKey(settings::kSettingsKey));
            config->MicrophoneVolumeChosen = false;
            config->SpeakersVolumeChosen = false;
        }
        config->RecordingDevice.clear();
        config->PlaybackDevice.clear();
        const auto levelsAt60And40 = [&]
        {
            ASSERT_TRUE(server->RunTool({"pactl", "set-source-volume", "usb_mic", "60%"}));
            ASSERT_TRUE(server->RunTool({"pactl", "set-sink-volume", "usb_spk", "40%"}));
        };
        if (late)
        {
            OpenWindow();
            AddSpeakerphone("QL510 Mono", "Kuvo QL510 USB");
            levelsAt60And40();
        }
        else
        {
            levelsAt60And40();
            OpenWindow();
        }
        EXPECT_TRUE(WaitUntil([&] { return Slider(IDC_MICROPHONE_VOLUME)->value() == 60; }, 5s))
            << "the microphone slider stands at " << Slider(IDC_MICROPHONE_VOLUME)->value();
        EXPECT_TRUE(WaitUntil([&] { return Slider(IDC_SPEAKER_VOLUME)->value() == 40; }, 5s))
            << "the speaker slider stands at " << Slider(IDC_SPEAKER_VOLUME)->value();
        Slider(IDC_SPEAKER_VOLUME)->setSliderPosition(70);
        EXPECT_TRUE(WaitUntil([&] { return ServerPercent("get-sink-volume", "usb_spk") == 70; }, 5s))
            << "the slider did not reach the unit: " << ServerPercent("get-sink-volume", "usb_spk") << " %";
    }
}

// The server restarts while the window is Ready (a desktop update, a crash): the window says it is
// gone, finds it again by itself, shows the levels the unit has then, follows the desktop's changes at
// once again, and Record leaves the desktop's level alone.
TEST_P(SoundServerLife, AServerThatRestartsWhileReadyIsFoundAgainAndItsLevelsFollowed)
{
    AddSpeakerphone();
    config->MicrophoneVolume = 32768;
    config->MicrophoneVolumeChosen = true;
    OpenWindow();
    Slider(IDC_MICROPHONE_VOLUME)->setSliderPosition(40);
    ASSERT_TRUE(WaitUntil([&] { return ServerPercent("get-source-volume", "usb_mic") == 40; }, 5s));
    // The window keeps the controls of this start across the restart.
    RecordAMoment();
    EXPECT_EQ(ViewStatus(), "Ready");

    server->Stop();
    EXPECT_TRUE(WaitUntil([&] { return ViewStatus() == "No sound server"; }, 5s))
        << ViewStatus().toStdString();
    std::string error;
    ASSERT_TRUE(server->Start(kRate, error)) << error << "\n" << server->Log();
    const auto started = std::chrono::steady_clock::now();
    // The restarted server has the unit at 100 %: what it has now is what the desktop says.
    AddSpeakerphone();
    EXPECT_TRUE(WaitUntil([&] { return ViewStatus() == "Ready"; }, 10s)) << ViewStatus().toStdString();
    std::cout << "[ timing   ] Ready again " << Since(started) << " ms after the server answered again\n";
    EXPECT_TRUE(WaitUntil([&] { return Slider(IDC_MICROPHONE_VOLUME)->value() == 100; }, 5s))
        << "the slider stands at " << Slider(IDC_MICROPHONE_VOLUME)->value();

    const auto changed = std::chrono::steady_clock::now();
    ASSERT_TRUE(server->RunTool({"pactl", "set-sink-volume", "usb_spk", "35%"}));
    EXPECT_TRUE(WaitUntil([&] { return Slider(IDC_SPEAKER_VOLUME)->value() == 35; }, 5s))
        << "the slider stands at " << Slider(IDC_SPEAKER_VOLUME)->value();
    std::cout << "[ timing   ] the slider followed the desktop " << Since(changed)
              << " ms after the change\n";

    RecordAMoment();
    EXPECT_EQ(ServerPercent("get-sink-volume", "usb_spk"), 35)
        << "Record put an older level over the desktop's";
    EXPECT_EQ(ServerPercent("get-source-volume", "usb_mic"), 100)
        << "Record put an older level over the desktop's";
}

// Record and Play with the server gone: the user is told that, and what to do, and nothing else.
TEST_P(SoundServerLife, RecordAndPlayWithTheServerGoneSayItIsNotRunningAndAskNothing)
{
    AddSpeakerphone();
    const fs::path tone = folder / "tone.wav";
    const std::vector<std::uint8_t> bytes = test::ToneBytes(1.0);
    test::WriteWav(tone, 1, kRate, static_cast<std::uint32_t>(bytes.size()), bytes);
    config->SpeakerFile = tone.string();
    config->PlaybackWavFile = tone.string();
    OpenWindow();
    server->Stop();
    ASSERT_TRUE(WaitUntil([&] { return ViewStatus() == "No sound server"; }, 5s))
        << ViewStatus().toStdString();
    // The status stands whole in the view's large letters: nothing grey reaches its right edge.
    const QImage picture = window->findChild<display::COSCView*>()->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    for (int y = 0; y < picture.height(); ++y)
    {
        const QRgb pixel = picture.pixel(picture.width() - 1, y);
        ASSERT_FALSE(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel) && qRed(pixel) > 32)
            << "the status is cut at row " << y;
    }
    if (const char* dir = std::getenv("TESMIRA_SCREENSHOT_DIR"))
    {
        EXPECT_TRUE(
            window->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/no-sound-server.png")));
    }

    // What the window looks like behind the box: Ready, with Record and Play to be pressed again.
    std::optional<platform::TransportState> stateBehindTheBox;
    bool recordBehindTheBox = false;
    bool stopBehindTheBox = true;
    prompt.onShow = [&](const platform::PromptRequest&)
    {
        stateBehindTheBox = State();
        recordBehindTheBox = window->GetDlgItem(IDC_RECORD)->isEnabled();
        stopBehindTheBox = window->GetDlgItem(IDC_STOP)->isEnabled();
    };
    for (int button : {IDC_RECORD, IDC_PLAY})
    {
        SCOPED_TRACE(button == IDC_RECORD ? "Record" : "Play");
        const std::size_t before = prompt.Count();
        const auto pressed = std::chrono::steady_clock::now();
        test::Click(*window, button);
        std::cout << "[ timing   ] " << (button == IDC_RECORD ? "Record" : "Play") << " held the window "
                  << Since<std::chrono::microseconds>(pressed) << " us\n";
        EXPECT_EQ(State(), platform::TransportState::Ready);
        ASSERT_EQ(prompt.Count(), before + 1);
        const std::string text = prompt.Requests().back().text;
        EXPECT_EQ(text.rfind("The sound server is not running (", 0), 0u) << text;
        EXPECT_NE(text.find("Start"), std::string::npos) << "nothing the user can do: " << text;
        EXPECT_EQ(ViewStatus(), "No sound server");
        EXPECT_EQ(stateBehindTheBox, platform::TransportState::Ready)
            << "the box came over a window still starting";
        EXPECT_TRUE(recordBehindTheBox);
        EXPECT_FALSE(stopBehindTheBox);
    }
    prompt.onShow = nullptr;
    EXPECT_FALSE(fs::exists(folder / "TesmiraRecorded.wav"));
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundServerLife, ::testing::ValuesIn(test::TestSoundServerNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace tesmira::ui
