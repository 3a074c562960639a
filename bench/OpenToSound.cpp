// How long an MP3 takes from Open to its first sound: in the window (offscreen, on a virtual
// speakerphone that plays in real time into memory: Open through the file chooser, then Play, until
// the first byte reaches the speaker) and through `tesmira play` (from the start of the command to
// the first byte in the virtual speaker's file). The MP3 is made at the start with sox and lame:
// stereo 44.1 kHz pink noise at 128 kbit/s, BENCH_MP3_MINUTES long (default 30; 180 is the three
// hours of the figures). Each figure is the median of three runs. A timed program, not a test.
//
//   BENCH_MP3_MINUTES=180 build/bench/open_to_sound

#include "platform/RecordingPrompt.h"
#include "platform/virtual/VirtualMixerBuilder.h"
#include "platform/virtual/VirtualMixerService.h"
#include "platform/virtual/VirtualScenarioBuilder.h"
#include "platform/virtual/VirtualWaveDeviceService.h"
#include "settings/CConfiguration.h"
#include "transport/TransportState.h"
#include "ui/CMainWindowTransport.h"
#include "ui/CRecUtilDlg.h"
#include "ui/IFileChooser.h"
#include "ui/ResourceIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace tesmira;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr const char* kDevice = "Virtual Speakerphone";
constexpr int kRuns = 3;

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MsSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

bool RunEvents(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!done() && Clock::now() < deadline)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

class OneAnswer final : public ui::IFileChooser
{
public:
    explicit OneAnswer(std::string path) : m_path(std::move(path)) {}
    std::optional<std::string> Choose(const ui::FileChoiceRequest&, QWidget*) override { return m_path; }

private:
    std::string m_path;
};

struct WindowRun
{
    double openMs = -1;  // how long the Open command held the window's thread
    double soundMs = -1; // Open to the first byte at the speaker (Play clicked as soon as Open returned)
};

WindowRun OpenInTheWindow(const fs::path& folder, const fs::path& mp3)
{
    platform::VirtualScenarioBuilder devices;
    devices.Capture(kDevice).Tone(440, 8000).RealTime();
    devices.Playback(kDevice).ToMemory().RealTime();
    platform::VirtualWaveDeviceService waves(devices.Build());
    platform::VirtualMixerBuilder mixerBuilder;
    mixerBuilder.Mixer(kDevice).CaptureDevices({0}).PlaybackDevices({0});
    mixerBuilder.Destination(platform::kComponentDstWaveIn, "Capture").Control(platform::kControlTypeVolume);
    mixerBuilder.Destination(platform::kComponentDstSpeakers, "Speaker")
        .Control(platform::kControlTypeVolume);
    platform::VirtualMixerService mixers(mixerBuilder.Build().value());

    settings::CConfiguration config;
    config.RecordingDevice = kDevice;
    config.PlaybackDevice = kDevice;
    config.MicrophoneFile = (folder / "first.wav").string();
    config.RecordedDir = folder.string() + "/";
    config.SpeakerFile = "";
    config.PlaybackWavFile = "";
    config.Save();
    bool deviceSelection = false;
    OneAnswer chooser(mp3.string());
    ui::CRecUtilDlg window(&config, &deviceSelection, nullptr);
    window.SetFileChooser(&chooser);
    ui::CMainWindowTransport parts(window, config, waves, mixers);
    window.OnInitDialog();
    window.show();
    RunEvents([] { return false; }, std::chrono::seconds(0));

    WindowRun run;
    const auto opened = Clock::now();
    window.OnFileOpen();
    run.openMs = MsSince(opened);
    if (auto* play = qobject_cast<QAbstractButton*>(window.GetDlgItem(ui::IDC_PLAY)); play != nullptr)
    {
        play->click();
        if (RunEvents([&] { return !waves.PlaybackOutput(kDevice).empty(); }, std::chrono::seconds(120)))
            run.soundMs = MsSince(opened);
        if (auto* stop = qobject_cast<QAbstractButton*>(window.GetDlgItem(ui::IDC_STOP)); stop != nullptr)
            stop->click();
        RunEvents([&] { return window.TransportState() == platform::TransportState::Ready; },
                  std::chrono::seconds(10));
    }
    window.close();
    RunEvents([] { return false; }, std::chrono::seconds(0));
    return run;
}

// The tool: from its start to the first sample byte in the speaker's file.
double PlayWithTheTool(const fs::path& folder, const fs::path& mp3)
{
    const fs::path scenario = folder / "scenario.json";
    const fs::path played = folder / "played.wav";
    fs::remove(played);
    std::ofstream(scenario) << R"({ "captureDevices": [], "playbackDevices": [ { "name": "Demo Speaker",
        "output": { "type": "wav", "file": "played.wav" }, "pacing": "realtime" } ] })";
    const auto started = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        const std::string audio = "virtual:" + scenario.string();
        ::execl(TESMIRA_TOOL_PATH, TESMIRA_TOOL_PATH, "play", mp3.c_str(), "--device", "Demo Speaker",
                "--audio", audio.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    double ms = -1;
    std::error_code error;
    while (MsSince(started) < 120000)
    {
        const std::uintmax_t size = fs::file_size(played, error);
        // The speaker's file holds more than its 46-byte header once the first block was played.
        if (!error && size > 46)
        {
            ms = MsSince(started);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const char* minutesText = std::getenv("BENCH_MP3_MINUTES");
    const int minutes = minutesText != nullptr ? std::max(1, std::atoi(minutesText)) : 30;
    const fs::path folder = fs::temp_directory_path() / ("tesmira-open-to-sound-" + std::to_string(getpid()));
    fs::create_directories(folder / "home");
    setenv("HOME", (folder / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "home").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    platform::RecordingPrompt prompt;
    platform::SetCurrentPrompt(&prompt);

    const fs::path mp3 = folder / "long.mp3";
    const std::string make = "sox -q -n -r 44100 -c 2 -b 16 -t wav - synth " + std::to_string(minutes * 60) +
                             " pinknoise vol 0.3 2>/dev/null | lame --quiet -q 9 -b 128 - '" + mp3.string() +
                             "'";
    std::fprintf(stderr, "making a %d-minute stereo MP3 ...\n", minutes);
    if (std::system(make.c_str()) != 0)
    {
        std::fprintf(stderr, "sox or lame failed\n");
        return 1;
    }
    std::vector<double> open;
    std::vector<double> sound;
    std::vector<double> tool;
    for (int i = 0; i < kRuns; ++i)
    {
        const WindowRun run = OpenInTheWindow(folder, mp3);
        if (run.soundMs >= 0)
        {
            open.push_back(run.openMs);
            sound.push_back(run.soundMs);
        }
        tool.push_back(PlayWithTheTool(folder, mp3));
    }
    for (const platform::PromptRequest& box : prompt.Requests())
        std::fprintf(stderr, "the program said \"%s\"\n", box.text.c_str());
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("%d-minute stereo MP3 (%.0f MB), median of %d, load average %.2f %.2f %.2f\n", minutes,
                static_cast<double>(fs::file_size(mp3)) / 1e6, kRuns, load[0], load[1], load[2]);
    std::printf("%-44s %10.0f ms\n", "window: Open held the window's thread", Median(open));
    std::printf("%-44s %10.0f ms\n", "window: Open to first sound", Median(sound));
    std::printf("%-44s %10.0f ms\n", "tesmira play: start to first sound", Median(tool));
    fs::remove_all(folder);
    return 0;
}
