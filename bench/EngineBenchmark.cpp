// CPU the capture path costs per second of recording at 16 kHz with noise reduction and gain
// control applied while recording: the capture thread with its algorithm, the file writes, the
// block copies for the window, and the (virtual) device feeding it.
//
// BM_CapturePathFast records from a device that fills blocks as fast as they are queued, so the
// figure is the work of the path alone. BM_CapturePathRealTime records from a device paced like a
// real microphone, so the figure also holds the waits and wake-ups of a real recording. Both report
// `core_percent`: CPU seconds of the capture thread per second of recorded sound, in percent of one
// core, and `process_percent`: the same for the whole process (the virtual device's thread included).

#include "CountingWindow.h"
#include "audio/CEngineShared.h"
#include "audio/CRecUtilAudio.h"
#include "audio/IEngineNotify.h"
#include "platform/virtual/VirtualScenarioBuilder.h"
#include "platform/virtual/VirtualWaveDeviceService.h"
#include "settings/CConfiguration.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace tesmira;

void RecordWithNrAndAgc(benchmark::State& state, platform::VirtualPacing pacing, float seconds)
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("tesmira-engine-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    platform::VirtualScenarioBuilder builder;
    builder.Capture("Bench Mic").Tone(440, 8000);
    if (pacing == platform::VirtualPacing::AsFastAsQueued)
        builder.Fast();
    else
        builder.RealTime();
    platform::VirtualWaveDeviceService devices(builder.Build());

    settings::CConfiguration config;
    config.Loaded = true;
    config.RecordingDevice = "Bench Mic";
    config.MicrophoneFile = (folder / "bench.wav").string();
    config.ApplyAlgsAtRecordingTime = 1;
    config.ApplyNR = 1;
    config.ApplyAGC = 1;

    double cpu = 0.0;
    double threadCpu = 0.0;
    double sound = 0.0;
    for (auto _ : state)
    {
        const bench::RecordingRun run = bench::RecordOnce(config, devices, seconds);
        if (!run.started)
        {
            state.SkipWithError("the recording did not start");
            break;
        }
        cpu += run.processCpu;
        threadCpu += run.captureThreadCpu;
        sound += run.sound;
    }
    // The capture thread alone, and the whole process (with the virtual device's own thread).
    state.counters["core_percent"] = sound > 0 ? 100.0 * threadCpu / sound : 0.0;
    state.counters["process_percent"] = sound > 0 ? 100.0 * cpu / sound : 0.0;
    state.counters["sound_s"] = sound;
    state.counters["cpu_s"] = cpu;
    std::filesystem::remove_all(folder);
}

void BM_CapturePathFast(benchmark::State& state)
{
    RecordWithNrAndAgc(state, platform::VirtualPacing::AsFastAsQueued, 60.0f);
}
BENCHMARK(BM_CapturePathFast)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CapturePathRealTime(benchmark::State& state)
{
    RecordWithNrAndAgc(state, platform::VirtualPacing::RealTime, 10.0f);
}
BENCHMARK(BM_CapturePathRealTime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return tesmira::bench::SandboxedBenchmarkMain(argc, argv, "tesmira-engine-bench");
}
