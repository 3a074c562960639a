// The capture path through the sound-server backend, against a private PulseAudio daemon and a
// private PipeWire with pipewire-pulse (the tests' sound servers): a speakerphone made of a null
// sink and a source that hears it, recorded at 16 kHz with noise reduction and gain control, in
// real time, as the window records.
//
// Counters: `process_percent` is our whole process's CPU time (capture thread, the libpulse mainloop
// thread, the block queue's device thread) per second of recorded sound, in percent of one core;
// `server_percent` the same for the server's processes; `first_block_ms` the time from Start (the
// Record button) to the first block in the file, and `first_sample_ms` that less the block's own
// 64 ms, i.e. how late the first sample is written compared with a device that delivered at once.

#include "CountingWindow.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseWaveDeviceService.h"
#include "settings/CConfiguration.h"

#include "TestSoundServer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
using namespace tesmira;

constexpr float kSeconds = 10.0f;
constexpr const char* kCardName = "Olvek SPEAK 410 USB";

// CPU seconds (user + system) the processes have used, from /proc.
double CpuSecondsOf(const std::vector<pid_t>& pids)
{
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    double total = 0.0;
    for (pid_t pid : pids)
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(in, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        // Fields after the command: state is 3rd in the file; utime and stime are the 14th and 15th.
        for (int i = 3; i <= 13 && fields >> field; ++i)
        {
        }
        unsigned long long user = 0;
        unsigned long long system = 0;
        fields >> user >> system;
        total += static_cast<double>(user + system) / tick;
    }
    return total;
}

void RecordThroughServer(benchmark::State& state, const std::string& serverName)
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("tesmira-server-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    auto server = test::MakeTestSoundServer(serverName, folder);
    if (!server->MissingTools().empty())
    {
        state.SkipWithError(("not installed: " + server->MissingTools()).c_str());
        return;
    }
    std::string error;
    if (!server->Start(16000, error) ||
        server->AddSpeakerphone("usb", "SPEAK 410 Mono", kCardName).size() != 2)
    {
        state.SkipWithError(("the server did not start: " + error).c_str());
        return;
    }
    setenv("PULSE_SERVER", server->ServerAddress().c_str(), 1);
    auto connection = std::make_shared<platform::PulseConnection>();
    platform::PulseWaveDeviceService devices(connection);

    settings::CConfiguration config;
    config.Loaded = true;
    config.RecordingDevice = kCardName;
    config.MicrophoneFile = (folder / "bench.wav").string();
    config.ApplyAlgsAtRecordingTime = 1;
    config.ApplyNR = 1;
    config.ApplyAGC = 1;

    double cpu = 0.0;
    double serverCpu = 0.0;
    double sound = 0.0;
    double firstBlockMs = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        const double serverBefore = CpuSecondsOf(server->ServerPids());
        const bench::RecordingRun run = bench::RecordOnce(config, devices, kSeconds);
        if (!run.started)
        {
            state.SkipWithError("the recording did not start");
            break;
        }
        serverCpu += CpuSecondsOf(server->ServerPids()) - serverBefore;
        cpu += run.processCpu;
        sound += run.sound;
        firstBlockMs += run.firstBlockMs;
        ++runs;
    }
    state.counters["process_percent"] = sound > 0 ? 100.0 * cpu / sound : 0.0;
    state.counters["server_percent"] = sound > 0 ? 100.0 * serverCpu / sound : 0.0;
    state.counters["first_block_ms"] = runs > 0 ? firstBlockMs / runs : 0.0;
    state.counters["first_sample_ms"] = runs > 0 ? firstBlockMs / runs - 64.0 : 0.0;
    state.counters["sound_s"] = sound;
    connection.reset();
    server->Stop();
    unsetenv("PULSE_SERVER");
    std::filesystem::remove_all(folder);
}

void BM_CapturePathPulseAudio(benchmark::State& state)
{
    RecordThroughServer(state, "PulseAudio");
}
BENCHMARK(BM_CapturePathPulseAudio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CapturePathPipeWire(benchmark::State& state)
{
    RecordThroughServer(state, "PipeWire");
}
BENCHMARK(BM_CapturePathPipeWire)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return tesmira::bench::SandboxedBenchmarkMain(argc, argv, "tesmira-server-bench");
}
