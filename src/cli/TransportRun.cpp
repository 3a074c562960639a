#include "TransportRun.h"

#include "audio/CEngineShared.h"
#include "cli/ProgressLine.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace tesmira::cli
{
namespace
{
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int)
{
    g_interrupted = 1;
}

// Ctrl-C, SIGTERM and SIGHUP (a closed terminal) end the transport cleanly (the file is finished, a
// play's temporary folder removed) for the life of the object.
class InterruptHandlers
{
public:
    InterruptHandlers()
    {
        g_interrupted = 0;
        struct sigaction action = {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previousInt);
        sigaction(SIGTERM, &action, &m_previousTerm);
        sigaction(SIGHUP, &action, &m_previousHup);
    }
    ~InterruptHandlers()
    {
        sigaction(SIGINT, &m_previousInt, nullptr);
        sigaction(SIGTERM, &m_previousTerm, nullptr);
        sigaction(SIGHUP, &m_previousHup, nullptr);
    }
    InterruptHandlers(const InterruptHandlers&) = delete;
    InterruptHandlers& operator=(const InterruptHandlers&) = delete;

private:
    struct sigaction m_previousInt = {};
    struct sigaction m_previousTerm = {};
    struct sigaction m_previousHup = {};
};

// On a terminal only: the line is rewritten in place (\r), which a file or a pipe would only collect.
void ShowProgress(const CToolWindow& window, bool withLevel, bool terminal)
{
    if (!terminal)
        return;
    const std::string line = ProgressLine(window.Elapsed(), withLevel, window.LevelDbfs());
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
}
} // namespace

int RunTransport(audio::CRecUtilAudio& engine, CToolWindow& window, int state,
                 const std::function<bool()>& finished, std::ostream& err)
{
    using namespace std::chrono_literals;
    InterruptHandlers handlers;
    const bool terminal = ::isatty(STDERR_FILENO) != 0;

    const bool withLevel = state == audio::kStateRecording;
    window.SetMeasureLevel(withLevel);

    engine.SetTransportState(state);
    if (!engine.Start(&window))
        return -1;
    while (!g_interrupted && !window.StopRequested() && !finished() && engine.IsThreadRunning())
    {
        ShowProgress(window, withLevel, terminal);
        std::this_thread::sleep_for(50ms);
    }
    ShowProgress(window, withLevel, terminal);
    if (terminal)
        std::fputc('\n', stderr);

    engine.Stop();
    // A thread that outlived Stop's wait still finishes its file; the process must not end first.
    for (int i = 0; i < 600 && engine.IsThreadRunning(); ++i)
        std::this_thread::sleep_for(50ms);
    if (engine.IsThreadRunning())
        err << "tesmira: the audio thread did not end\n";
    return engine.ThreadExitCode();
}

bool ParseSeconds(const std::string& text, double& seconds)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || !std::isfinite(value) || value <= 0.0)
        return false;
    seconds = value;
    return true;
}

} // namespace tesmira::cli
