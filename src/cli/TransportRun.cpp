#include "TransportRun.h"

#include "audio/CEngineShared.h"
#include "cli/ProgressLine.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace tesmira::cli
{
namespace
{
volatile std::sig_atomic_t g_interrupted = 0;
// The write end of the pipe the waiting loop sleeps on (-1: none), for the signal handler.
volatile std::sig_atomic_t g_wakeFd = -1;

void OnInterrupt(int)
{
    g_interrupted = 1;
    const int fd = g_wakeFd;
    if (fd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

// What the transport's loop sleeps on: a byte in a pipe, written by the audio thread's notices and
// by Ctrl-C (a write is all a signal handler may do). The loop so wakes when there is something to
// look at, not at a fixed rate. Both ends never block: a full pipe already holds a wake-up.
class WakePipe
{
public:
    WakePipe()
    {
        if (::pipe2(m_fds, O_NONBLOCK | O_CLOEXEC) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~WakePipe()
    {
        for (const int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    int WriteEnd() const { return m_fds[1]; }
    void Wake() const
    {
        if (m_fds[1] < 0)
            return;
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_fds[1], &byte, 1);
    }
    // Sleeps until woken or `timeoutMs` passed, then empties the pipe. Without a pipe, just sleeps.
    void Wait(int timeoutMs) const
    {
        if (m_fds[0] < 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            return;
        }
        pollfd readable{m_fds[0], POLLIN, 0};
        if (::poll(&readable, 1, timeoutMs) <= 0)
            return;
        char bytes[64];
        while (::read(m_fds[0], bytes, sizeof bytes) > 0)
        {
        }
    }

private:
    int m_fds[2] = {-1, -1};
};

// The loop's longest sleep: an end that wakes nobody (none is known) is still seen within it.
constexpr int kLongestWaitMs = 1000;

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

int RunTransport(audio::CRecUtilAudio& engine, CToolWindow& window, platform::TransportState state,
                 const std::function<bool()>& finished, std::ostream& err)
{
    using namespace std::chrono_literals;
    // Lives as long as the process: a thread that outlives the wait below may still post to it.
    static const WakePipe wake;
    g_wakeFd = wake.WriteEnd();
    InterruptHandlers handlers;
    const bool terminal = ::isatty(STDERR_FILENO) != 0;

    const bool withLevel = state == platform::TransportState::Recording;
    window.SetMeasureLevel(withLevel);
    // On a terminal the progress line follows every block; otherwise nothing is shown, and the loop
    // only wakes for the end.
    window.SetWake([] { wake.Wake(); }, terminal);

    engine.SetTransportState(state);
    if (!engine.Start(&window))
    {
        g_wakeFd = -1;
        return -1;
    }
    while (!g_interrupted && !window.StopRequested() && !window.RunEnded() && !finished() &&
           engine.IsThreadRunning())
    {
        ShowProgress(window, withLevel, terminal);
        wake.Wait(kLongestWaitMs);
    }
    g_wakeFd = -1;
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
