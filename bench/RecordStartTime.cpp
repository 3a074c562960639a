// How long after Record the first block of a recording arrives, through the sound server, for the
// window and for the engine alone (what `tesmira record` runs): a private PulseAudio daemon and a
// private PipeWire with pipewire-pulse (the tests' sound servers), each with a speakerphone made of
// a null sink and a source that hears it.
//
// Window: the main window (offscreen) on the sound-server backend; the time from the Record click to
// the first block-arrived notice handled by the window, and how long the click itself held the
// window's thread. Engine: the engine's Start to the first block at its window side.
// Each figure is the median of five recordings. A timed program, not a test: it prints a table.
//
// Each Record follows three seconds of quiet, as between a person's recordings. The tests'
// speakerphone is a null sink made with norewinds=1; the third row ("plain") is a plain null sink, as
// a person makes one to try the program on PulseAudio: idle, it renders two seconds at a time, and
// its monitor (which that speakerphone's microphone hears) gives a new stream nothing until the
// current stretch ends, whoever records.
//
//   build/bench/record_start_time [PulseAudio|PipeWire|plain]

#include "CountingWindow.h"
#include "TestSoundServer.h"
#include "platform/RecordingPrompt.h"
#include "platform/backends/AudioBackend.h"
#include "settings/CConfiguration.h"
#include "transport/CBlockArrivedEvent.h"
#include "transport/TransportState.h"
#include "ui/CMainWindowTransport.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QAbstractButton>
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace tesmira;
using Clock = std::chrono::steady_clock;
constexpr const char* kCardName = "Olvek SPEAK 410 USB";
constexpr int kRuns = 5;

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MsSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Notes when the first block-arrived notice reaches the window.
class FirstBlock final : public QObject
{
public:
    std::optional<Clock::time_point> at;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == transport::CBlockArrivedEvent::kType && !at)
            at = Clock::now();
        return false;
    }
};

bool RunEvents(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    while (!done())
    {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct Figures
{
    double windowHeldMs = -1;
    double windowFirstBlockMs = -1;
    double engineFirstBlockMs = -1;
};

// A speakerphone of a plain null sink and a source that hears its monitor.
bool AddPlainSpeakerphone(const test::TestSoundServer& server)
{
    const std::string properties =
        "'device.description=\"SPEAK 410 Mono\" alsa.card_name=\"" + std::string(kCardName) + "\"'";
    return server.LoadModule("module-null-sink", {"sink_name=usb_spk", "rate=16000", "channels=1",
                                                  "channel_map=mono", "sink_properties=" + properties}) >=
               0 &&
           server.LoadModule("module-remap-source",
                             {"source_name=usb_mic", "master=usb_spk.monitor", "rate=16000", "channels=1",
                              "channel_map=mono", "source_properties=" + properties}) >= 0;
}

Figures Measure(const std::string& serverName, bool plain, const std::filesystem::path& folder)
{
    Figures figures;
    auto server = test::MakeTestSoundServer(serverName, folder / (serverName + (plain ? "-plain" : "")));
    std::string error;
    if (!server->MissingTools().empty() || !server->Start(16000, error) ||
        !(plain ? AddPlainSpeakerphone(*server)
                : server->AddSpeakerphone("usb", "SPEAK 410 Mono", kCardName).size() == 2))
    {
        std::fprintf(stderr, "%s: the server did not start: %s %s\n", serverName.c_str(), error.c_str(),
                     server->MissingTools().c_str());
        return figures;
    }
    setenv("PULSE_SERVER", server->ServerAddress().c_str(), 1);
    {
        auto backend =
            platform::AudioBackend::Install({platform::AudioBackendChoice::Kind::Pulse, {}}, error);
        if (!backend)
        {
            std::fprintf(stderr, "%s: %s\n", serverName.c_str(), error.c_str());
            return figures;
        }
        platform::RecordingPrompt prompt;
        prompt.SetDefaultAnswer(platform::PromptResult::No);
        platform::IPrompt* previous = platform::SetCurrentPrompt(&prompt);

        settings::CConfiguration config;
        config.RecordingDevice = kCardName;
        config.PlaybackDevice = kCardName;
        config.MicrophoneFile = (folder / "first.wav").string();
        config.RecordedDir = folder.string() + "/";
        config.Save();
        config.Loaded = true; // as after the window's start-up read the settings

        // The engine alone, as the tool records.
        std::vector<double> engine;
        for (int i = 0; i < kRuns; ++i)
        {
            // A sound server's devices idle before a Record as they do between a person's recordings.
            std::this_thread::sleep_for(std::chrono::seconds(3));
            const bench::RecordingRun run = bench::RecordOnce(config, backend->WaveDevices(), 0.3f);
            if (run.started && run.sound > 0)
                engine.push_back(run.firstBlockMs);
        }
        for (const platform::PromptRequest& box : prompt.Requests())
            std::fprintf(stderr, "%s: the program said \"%s\"\n", serverName.c_str(), box.text.c_str());
        figures.engineFirstBlockMs = Median(engine);

        bool deviceSelection = false;
        {
            ui::CRecUtilDlg window(&config, &deviceSelection, nullptr);
            ui::CMainWindowTransport parts(window, config, backend->WaveDevices(), backend->Mixers());
            FirstBlock first;
            window.installEventFilter(&first);
            window.OnInitDialog();
            window.show();
            RunEvents([] { return false; }, std::chrono::milliseconds(300));

            std::vector<double> held;
            std::vector<double> firstBlock;
            auto* record = qobject_cast<QAbstractButton*>(window.GetDlgItem(ui::IDC_RECORD));
            auto* stop = qobject_cast<QAbstractButton*>(window.GetDlgItem(ui::IDC_STOP));
            for (int i = 0; i < kRuns && record != nullptr && stop != nullptr; ++i)
            {
                first.at.reset();
                const auto clicked = Clock::now();
                record->click();
                held.push_back(MsSince(clicked, Clock::now()));
                if (!RunEvents([&] { return first.at.has_value(); }, std::chrono::seconds(5)))
                    break;

                firstBlock.push_back(MsSince(clicked, *first.at));
                RunEvents([] { return false; }, std::chrono::milliseconds(200));
                stop->click();
                RunEvents([&] { return window.TransportState() == platform::TransportState::Ready; },
                          std::chrono::seconds(5));
                RunEvents([] { return false; }, std::chrono::seconds(3));
            }
            window.removeEventFilter(&first);
            figures.windowHeldMs = Median(held);
            figures.windowFirstBlockMs = Median(firstBlock);
        }
        platform::SetCurrentPrompt(previous);
    }
    server->Stop();
    unsetenv("PULSE_SERVER");
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("tesmira-record-start-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "home");
    setenv("HOME", (folder / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "home").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    std::vector<std::string> servers = test::TestSoundServerNames();
    servers.push_back("plain");
    if (argc > 1)
        servers = {argv[1]};
    std::printf("%-12s %22s %26s %26s\n", "server", "window held by Record", "window: Record->1st block",
                "engine: Start->1st block");
    for (const std::string& name : servers)
    {
        const bool plain = name == "plain";
        const Figures f = Measure(plain ? "PulseAudio" : name, plain, folder);
        std::printf("%-12s %19.1f ms %23.1f ms %23.1f ms\n", name.c_str(), f.windowHeldMs,
                    f.windowFirstBlockMs, f.engineFirstBlockMs);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
