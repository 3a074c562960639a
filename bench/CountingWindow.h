#pragma once
// What the capture benchmarks share: the process's CPU clock, the window's side of a recording
// that counts the blocks, notes when the first one arrived and pauses the transport once the
// recording holds the sound wanted, one recording run, and a main kept away from the user's settings.

#include "audio/CEngineShared.h"
#include "audio/CRecUtilAudio.h"
#include "audio/IEngineNotify.h"
#include "platform/IWaveDeviceService.h"
#include "settings/CConfiguration.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace tesmira::bench
{

inline double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The window's side: takes each notice (with its copy of the block) and, like the tool, pauses the
// transport once the recording holds the sound wanted.
class CountingWindow final : public audio::IEngineNotify
{
public:
    CountingWindow(audio::CRecUtilAudio& engine, float seconds) : m_engine(engine), m_fSeconds(seconds) {}
    void PostStopRequest() override { Finish(); }
    void PostBlockArrived(audio::BlockArrivedNotice notice) override
    {
        benchmark::DoNotOptimize(notice.bytes.data());
        if (!m_bFirstBlockSeen)
        {
            m_firstBlock = std::chrono::steady_clock::now();
            m_bFirstBlockSeen = true;
        }
        if (notice.elapsedSeconds >= m_fSeconds)
        {
            m_engine.SetTransportState(platform::TransportState::PauseRecording);
            // This runs on the capture thread: its CPU clock holds everything the thread has done
            // for this recording, from opening the device to the last block.
            timespec used{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
            m_dCaptureThreadCpu = static_cast<double>(used.tv_sec) + used.tv_nsec / 1e9;
            Finish();
        }
    }
    void WaitUntilDone()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_bDone; });
    }
    // Valid once done.
    double CaptureThreadCpu() const { return m_dCaptureThreadCpu; }
    // When the first block reached the window (its sound is in the file by then).
    std::chrono::steady_clock::time_point FirstBlock() const { return m_firstBlock; }

private:
    void Finish()
    {
        std::lock_guard lock(m_mutex);
        m_bDone = true;
        m_done.notify_all();
    }

    audio::CRecUtilAudio& m_engine;
    const float m_fSeconds;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_bDone = false;
    double m_dCaptureThreadCpu = 0.0;
    bool m_bFirstBlockSeen = false; // capture thread only
    std::chrono::steady_clock::time_point m_firstBlock;
};

// One recording as the window makes it, until it holds `seconds` of sound; what it cost.
struct RecordingRun
{
    bool started = false;
    double processCpu = 0.0;       // the whole process, from Start to the last block
    double captureThreadCpu = 0.0; // the capture thread, from opening the device to the last block
    double sound = 0.0;            // seconds recorded
    double firstBlockMs = 0.0;     // from Start (the Record button) to the first block at the window
};

inline RecordingRun RecordOnce(settings::CConfiguration& config, platform::IWaveDeviceService& devices,
                               float seconds)
{
    RecordingRun run;
    audio::CRecUtilAudio engine(&config, &devices);
    engine.CopyProcessingFlags(config);
    CountingWindow window(engine, seconds);
    const double before = ProcessCpuSeconds();
    engine.SetTransportState(platform::TransportState::Recording);
    const auto pressed = std::chrono::steady_clock::now();
    if (!engine.Start(&window))
        return run;
    window.WaitUntilDone();
    run.processCpu = ProcessCpuSeconds() - before;
    engine.Stop();
    run.started = true;
    run.captureThreadCpu = window.CaptureThreadCpu();
    run.sound = engine.ElapsedSeconds();
    run.firstBlockMs = std::chrono::duration<double, std::milli>(window.FirstBlock() - pressed).count();
    return run;
}

// The benchmarks' main: the configuration record reads and writes the settings store, so HOME and
// the XDG folders point into a temporary folder (named after `tag`) that goes when they are done.
inline int SandboxedBenchmarkMain(int argc, char** argv, const std::string& tag)
{
    const auto sandbox = std::filesystem::temp_directory_path() / (tag + "-home-" + std::to_string(getpid()));
    std::filesystem::create_directories(sandbox);
    setenv("XDG_CONFIG_HOME", sandbox.c_str(), 1);
    setenv("XDG_DATA_HOME", sandbox.c_str(), 1);
    setenv("HOME", sandbox.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(sandbox);
    return 0;
}

} // namespace tesmira::bench
