// The transport through the real window on the sound-server backend: a private PulseAudio server with
// a speakerphone whose microphone hears what is played into its speaker. What the window records must
// be what was played into the device, and what it plays back must reach the speaker sample for sample,
// to the end of the file.

#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "TestSoundServer.h"
#include "platform/RecordingPrompt.h"
#include "platform/backends/AudioBackend.h"
#include "platform/pulse/PulseConnection.h"
#include "settings/CConfiguration.h"
#include "transport/TransportState.h"
#include "ui/CMainWindowTransport.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QImage>
#include <QPixmap>
#include <QSlider>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include <signal.h>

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
constexpr int kBlockSamples = 1024;
// About a second and a half of recording.
constexpr int kRecordBlocks = 24;

std::vector<std::int16_t> AsSamples(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::vector<std::uint8_t> AsBytes(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

bool Contains(const std::vector<std::int16_t>& haystack, const std::vector<std::int16_t>& needle)
{
    return !needle.empty() &&
           std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Voiced syllables of a fifth of a second, each on its own pitch, over low noise that never repeats
// and is never exactly zero: any stretch of it is found in one place only, so a skipped, repeated or
// altered sample shows.
std::vector<std::int16_t> SpeechLike(double seconds)
{
    constexpr double kPi = 3.14159265358979;
    const auto count = static_cast<std::size_t>(seconds * kRate);
    std::vector<std::int16_t> samples(count);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t syllable = i / 3200;
        const double within = static_cast<double>(i % 3200) / 3200.0;
        const double envelope = std::pow(std::sin(kPi * within), 2.0);
        const double pitch = 110.0 + 35.0 * static_cast<double>(syllable % 5);
        const double t = static_cast<double>(i) / kRate;
        const double voice =
            envelope * (5000.0 * std::sin(2 * kPi * pitch * t) + 1500.0 * std::sin(2 * kPi * 3 * pitch * t));
        noise = noise * 1664525u + 1013904223u;
        const int hiss = static_cast<int>(noise >> 23) - 256;
        int value = static_cast<int>(std::lround(voice)) + hiss;
        if (value == 0)
            value = 1;
        samples[i] = static_cast<std::int16_t>(value);
    }
    return samples;
}

struct WavFormat
{
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
};

// The format chunk's fields of a PCM WAV file whose "fmt " chunk comes first.
WavFormat FormatOf(const fs::path& path)
{
    const std::vector<std::uint8_t> bytes = test::FileBytes(path);
    if (bytes.size() < 36 || std::memcmp(bytes.data() + 12, "fmt ", 4) != 0)
        return {};
    const auto u16 = [&](std::size_t at)
    { return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)); };
    const auto u32 = [&](std::size_t at)
    { return static_cast<std::uint32_t>(u16(at) | (u16(at + 2) << 16)); };
    return {u16(22), u32(24), u16(34)};
}

double Rms(const std::vector<std::int16_t>& samples)
{
    double sum = 0;
    for (std::int16_t s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

class TransportPulse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        server = test::MakeTestSoundServer("PulseAudio", sandbox.Root() / "server");
        ASSERT_NE(server, nullptr);
        if (const std::string missing = server->MissingTools(); !missing.empty())
            GTEST_SKIP() << "not installed: " << missing;
        std::string error;
        ASSERT_TRUE(server->Start(kRate, error)) << error << "\n" << server->Log();
        modules = server->AddSpeakerphone("usb", "SPEAK 410 Mono", kCard);
        ASSERT_EQ(modules.size(), 2u) << server->Log();
        sandbox.SetEnv("PULSE_SERVER", server->ServerAddress());
        backend = platform::AudioBackend::Install({platform::AudioBackendChoice::Kind::Pulse, {}}, error);
        ASSERT_NE(backend, nullptr) << error;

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
        config->Save();

        OpenWindow();
    }

    void OpenWindow()
    {
        window = std::make_unique<CRecUtilDlg>(config.get(), &m_bDeviceSelection, nullptr);
        window->SetFileChooser(&chooser);
        parts = std::make_unique<CMainWindowTransport>(*window, *config, backend->WaveDevices(),
                                                       backend->Mixers());
        counter = std::make_unique<test::BlockCounter>(parts->Transport());
        window->installEventFilter(counter.get());
        window->OnInitDialog();
        window->show();
    }

    void CloseWindow()
    {
        window->removeEventFilter(counter.get());
        parts.reset();
        window.reset();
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

    void TearDown() override
    {
        // The window and its engine go before the backend whose devices they hold, the backend
        // before the server it talks to; the tools are ended whatever failed.
        for (pid_t tool : {m_player, m_listener})
            if (tool > 0)
                test::TestSoundServer::EndTool(tool);
        if (window)
            CloseWindow();
        backend.reset();
        if (m_promptSet)
            platform::SetCurrentPrompt(m_previousPrompt);
        if (server)
            server->Stop();
    }

    void Click(int id) { test::Click(*window, id); }
    void ClickStop() { test::ClickStop(*window); }
    platform::TransportState State() const { return window->TransportState(); }

    pid_t StartTool(const std::vector<std::string>& args, const std::string& output)
    {
        return server->StartTool(args, sandbox.Root() / output);
    }
    void EndTool(pid_t& pid)
    {
        test::TestSoundServer::EndTool(pid);
        pid = -1;
    }

    // The screenshot of a recording through the server, for the documentation, when asked for.
    void Screenshot(const char* name) const
    {
        const QImage image = window->grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (const char* dir = std::getenv("TESMIRA_SCREENSHOT_DIR"))
        {
            EXPECT_TRUE(image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name)));
        }
    }

    test::TestSandbox sandbox;
    std::unique_ptr<test::TestSoundServer> server;
    std::vector<int> modules; // the speakerphone's sink and source
    std::unique_ptr<platform::AudioBackend> backend;
    fs::path folder;
    platform::RecordingPrompt prompt;
    test::ScriptedChooser chooser;
    std::unique_ptr<settings::CConfiguration> config;
    std::unique_ptr<CRecUtilDlg> window;
    std::unique_ptr<CMainWindowTransport> parts;
    std::unique_ptr<test::BlockCounter> counter;
    pid_t m_player = -1;
    pid_t m_listener = -1;

private:
    bool m_bDeviceSelection = false;
    bool m_promptSet = false;
    platform::IPrompt* m_previousPrompt = nullptr;
};

TEST_F(TransportPulse, RecordsWhatTheSpeakerphoneHearsAndPlaysItBackIntoItsSpeakerToTheEnd)
{
    // Something to hear: played into the speaker, which the speakerphone's microphone captures.
    const std::vector<std::int16_t> speech = SpeechLike(6.0);
    const fs::path speechFile = sandbox.Root() / "speech.wav";
    test::WriteWav(speechFile, 1, kRate, static_cast<std::uint32_t>(speech.size() * 2), AsBytes(speech));
    m_player = StartTool({"paplay", "--device=usb_spk", speechFile.string()}, "paplay.out");
    ASSERT_GT(m_player, 0);
    std::string streams;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return server->RunTool({"pactl", "list", "short", "sink-inputs"}, &streams) && !streams.empty();
        },
        10s))
        << server->Log();

    // Record about a second and a half, then keep it under a name of our choosing.
    const auto recordPressed = std::chrono::steady_clock::now();
    Click(IDC_RECORD);
    ASSERT_EQ(State(), platform::TransportState::Recording);
    ASSERT_TRUE(WaitUntil([&] { return counter->whileRunning >= 1; }, 10s)) << "no block arrived\n"
                                                                            << server->Log();
    const auto firstBlock = std::chrono::steady_clock::now() - recordPressed;
    ASSERT_TRUE(WaitUntil([&] { return counter->whileRunning >= kRecordBlocks / 2; }, 15s));
    Screenshot("recording-sound-server.png");
    ASSERT_TRUE(WaitUntil([&] { return counter->whileRunning >= kRecordBlocks; }, 15s));
    const fs::path kept = folder / "kept.wav";
    chooser.answers.push_back(kept.string());
    prompt.QueueAnswer(PromptResult::Yes);
    ClickStop();
    const auto recordedFor = std::chrono::steady_clock::now() - recordPressed;
    EndTool(m_player);

    ASSERT_GE(prompt.Count(), 1u);
    EXPECT_EQ(prompt.Requests()[0].text, "Do you want to save this recording ");
    EXPECT_EQ(State(), platform::TransportState::Ready);
    ASSERT_TRUE(fs::exists(kept));
    EXPECT_EQ(window->LoadedFile(), kept.string());
    const WavFormat format = FormatOf(kept);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.rate, kRate);
    EXPECT_EQ(format.bits, 16);
    const std::vector<std::uint8_t> data = test::WavData(kept);
    const std::vector<std::int16_t> recorded = AsSamples(data);
    EXPECT_GE(recorded.size(), static_cast<std::size_t>(kRecordBlocks * kBlockSamples));
    EXPECT_LE(recorded.size(), static_cast<std::size_t>(kRecordBlocks * kBlockSamples + kRate))
        << "a second too long";
    // What the microphone heard is the speech itself, unchanged, once it reached the device (the
    // server may hand over a little silence from before the first sound).
    const auto heardFrom =
        std::find_if(recorded.begin(), recorded.end(), [](std::int16_t s) { return s != 0; });
    const std::vector<std::int16_t> heard(heardFrom, recorded.end());
    EXPECT_GT(Rms(heard), 1000.0);
    EXPECT_GE(heard.size(), static_cast<std::size_t>(kRate))
        << (recorded.size() - heard.size()) << " silent samples first";
    EXPECT_TRUE(Contains(speech, heard)) << "the recording is not a run of what was played\n"
                                         << server->Log();

    // Play the recording back into the speaker while listening to the speaker's monitor.
    const fs::path listened = sandbox.Root() / "listened.raw";
    m_listener = StartTool({"parec", "--device=usb_spk.monitor", "--raw", "--format=s16le", "--rate=16000",
                            "--channels=1", "--latency-msec=20"},
                           "listened.raw");
    ASSERT_GT(m_listener, 0);
    // The idle sink's monitor gives silence, so the first bytes say the listener is connected.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(listened) && fs::file_size(listened) > 0; }, 10s))
        << server->Log();

    const std::size_t boxesBefore = prompt.Count();
    const auto playPressed = std::chrono::steady_clock::now();
    Click(IDC_PLAY);
    EXPECT_EQ(State(), platform::TransportState::Replaying);
    const auto fileLength = std::chrono::milliseconds(recorded.size() * 1000 / kRate);
    ASSERT_TRUE(WaitUntil([&] { return State() == platform::TransportState::Ready; }, fileLength + 15s))
        << "the playback never ended";
    const auto playedFor = std::chrono::steady_clock::now() - playPressed;
    EXPECT_EQ(prompt.Count(), boxesBefore) << "a box during the playback: " << prompt.Requests().back().text;

    // The last samples reach the monitor within the listener's latency; give it time on a busy machine.
    const auto ready = std::chrono::steady_clock::now();
    std::vector<std::int16_t> played = AsSamples(test::FileBytes(listened));
    while (!Contains(played, recorded) && std::chrono::steady_clock::now() < ready + 5s)
    {
        std::this_thread::sleep_for(20ms);
        played = AsSamples(test::FileBytes(listened));
    }
    const auto heardAfterReady = std::chrono::steady_clock::now() - ready;
    EndTool(m_listener);
    played = AsSamples(test::FileBytes(listened));
    EXPECT_TRUE(Contains(played, recorded))
        << "heard " << played.size() << " samples on the speaker without the " << recorded.size()
        << " of the recording among them";

    std::cout << "[ timing   ] first block "
              << std::chrono::duration_cast<std::chrono::milliseconds>(firstBlock).count()
              << " ms after Record; Record to Stop "
              << std::chrono::duration_cast<std::chrono::milliseconds>(recordedFor).count() << " ms for "
              << recorded.size() * 1000 / kRate << " ms recorded, " << recorded.size() - heard.size()
              << " silent samples first; Play to ready "
              << std::chrono::duration_cast<std::chrono::milliseconds>(playedFor).count() << " ms for a "
              << fileLength.count() << " ms file, all of it on the monitor "
              << std::chrono::duration_cast<std::chrono::milliseconds>(heardAfterReady).count()
              << " ms after\n";
}

// The speakerphone's microphone made anew under its name during a recording (a card whose profile
// changes, a server that re-makes the node): the window goes on recording with no box, and at Stop
// the user is told how long the microphone was away, before the save question; the file holds
// silence of that length where it was away.
TEST_F(TransportPulse, AMicrophoneGoneForAMomentKeepsTheWindowRecordingAndIsToldAtStop)
{
    const std::vector<std::int16_t> speech = SpeechLike(8.0);
    const fs::path speechFile = sandbox.Root() / "speech.wav";
    test::WriteWav(speechFile, 1, kRate, static_cast<std::uint32_t>(speech.size() * 2), AsBytes(speech));
    m_player = StartTool({"paplay", "--device=usb_spk", speechFile.string()}, "paplay.out");
    ASSERT_GT(m_player, 0);
    std::string streams;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return server->RunTool({"pactl", "list", "short", "sink-inputs"}, &streams) && !streams.empty();
        },
        10s))
        << server->Log();

    Click(IDC_RECORD);
    ASSERT_TRUE(WaitUntil([&] { return counter->whileRunning >= 8; }, 10s)) << server->Log();
    ASSERT_TRUE(server->UnloadModule(modules[1]));
    modules[1] = server->AddSpeakerphoneSource("usb", "SPEAK 410 Mono", kCard);
    ASSERT_GE(modules[1], 0) << server->Log();
    const int before = counter->whileRunning;
    ASSERT_TRUE(WaitUntil([&] { return counter->whileRunning >= before + 12; }, 10s))
        << "the recording did not go on";
    EXPECT_EQ(State(), platform::TransportState::Recording);
    EXPECT_EQ(prompt.Count(), 0u) << "a box during the recording: " << prompt.Requests().front().text;

    ClickStop();
    EndTool(m_player);
    ASSERT_EQ(prompt.Count(), 2u);
    const std::string report = prompt.Requests()[0].text;
    EXPECT_EQ(report.rfind("The microphone was away for ", 0), 0u) << report;
    EXPECT_EQ(prompt.Requests()[1].text, "Do you want to save this recording ");
    const auto seconds = report.find(" seconds");
    const auto number = report.rfind("for ", seconds);
    ASSERT_NE(seconds, std::string::npos);
    const double away = std::stod(report.substr(number + 4, seconds - number - 4));
    EXPECT_GT(away, 0.0);
    EXPECT_LT(away, 2.0);

    // The speech is never exactly zero: the longest silence in the file is the time away.
    const std::vector<std::int16_t> recorded = AsSamples(test::WavData(window->LoadedFile()));
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const std::int16_t sample : recorded)
    {
        run = sample == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GE(static_cast<double>(longest) / kRate, away - 0.0051)
        << "the time away is not silence in the file";
    EXPECT_LE(static_cast<double>(longest) / kRate, away + 0.3);
}

// On a desktop the server's levels are the user's: the sliders start at the speakerphone's levels, a
// Record leaves levels the user never set alone (a call in progress would hear a raised speaker at
// once), and a change made in the desktop's sound settings moves the slider and becomes the user's.
TEST_F(TransportPulse, LevelsAreTheDesktopsUnlessTheUserSetsThem)
{
    CloseWindow();
    ASSERT_TRUE(server->RunTool({"pactl", "set-source-volume", "usb_mic", "60%"}));
    ASSERT_TRUE(server->RunTool({"pactl", "set-sink-volume", "usb_spk", "40%"}));
    // The program learns of the levels from the server's events, a moment after they change (a
    // desktop's levels were set long before the window opens).
    const auto connection = platform::PulseConnection::ForProcess();
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            const auto percent = [&](bool source, const char* name)
            {
                const auto device = connection->QueryDevice(source, name);
                return device && !device->volume.empty() ? std::lround(device->volume[0] * 100.0 / 65536.0)
                                                         : -1L;
            };
            return percent(true, "usb_mic") == 60 && percent(false, "usb_spk") == 40;
        },
        5s));
    OpenWindow();
    EXPECT_EQ(window->Slider(IDC_MICROPHONE_VOLUME)->value(), 60);
    EXPECT_EQ(window->Slider(IDC_SPEAKER_VOLUME)->value(), 40);

    Click(IDC_RECORD);
    ASSERT_TRUE(WaitUntil([&] { return counter->whileRunning >= 2; }, 10s)) << server->Log();
    ClickStop();
    ASSERT_EQ(State(), platform::TransportState::Ready);
    EXPECT_EQ(ServerPercent("get-source-volume", "usb_mic"), 60) << "Record changed a level nobody set";
    EXPECT_EQ(ServerPercent("get-sink-volume", "usb_spk"), 40) << "Record changed a level nobody set";
    EXPECT_FALSE(config->MicrophoneVolumeChosen);

    ASSERT_TRUE(server->RunTool({"pactl", "set-sink-volume", "usb_spk", "25%"}));
    EXPECT_TRUE(WaitUntil([&] { return window->Slider(IDC_SPEAKER_VOLUME)->value() == 25; }, 5s))
        << "the slider stands at " << window->Slider(IDC_SPEAKER_VOLUME)->value();
    EXPECT_TRUE(config->SpeakersVolumeChosen);
    EXPECT_EQ(window->Slider(IDC_MICROPHONE_VOLUME)->value(), 60);
}

// A server that hangs (its process stopped: it keeps its socket and never answers) never holds the
// window: Record looks the devices and levels up in what the server last told, so the window thread
// does not wait for it; the recording's thread waits for the stream, says the server does not answer
// and the window is Ready again.
TEST_F(TransportPulse, ARecordOnAServerThatHangsNeverHoldsTheWindowAndSaysTheServerDoesNotAnswer)
{
    struct Resume
    {
        test::TestSoundServer& server;
        void Signal(int signal) const
        {
            for (pid_t pid : server.ServerPids())
                kill(pid, signal);
        }
        ~Resume() { Signal(SIGCONT); }
    } resume{*server};
    resume.Signal(SIGSTOP);
    const auto pressed = std::chrono::steady_clock::now();
    // A level the user sets is sent, never waited for; so is the chosen level Record sets.
    window->Slider(IDC_SPEAKER_VOLUME)->setSliderPosition(30); // as a drag of the slider moves it
    ASSERT_TRUE(config->SpeakersVolumeChosen);
    Click(IDC_RECORD);
    const auto held = std::chrono::steady_clock::now() - pressed;
    // Asking the server anything would hold the window for the connection's deadline (400 ms).
    EXPECT_LT(held, 200ms) << std::chrono::duration_cast<std::chrono::milliseconds>(held).count() << " ms";
    ASSERT_TRUE(
        WaitUntil([&] { return State() == platform::TransportState::Ready && prompt.Count() >= 1; }, 10s));
    EXPECT_NE(prompt.Requests()[0].text.find("The sound server does not answer"), std::string::npos)
        << prompt.Requests()[0].text;

    resume.Signal(SIGCONT);
    EXPECT_TRUE(WaitUntil([&] { return ServerPercent("get-sink-volume", "usb_spk") == 30; }, 5s))
        << "the level set while the server hung: " << ServerPercent("get-sink-volume", "usb_spk") << " %";
}

} // namespace
} // namespace tesmira::ui
