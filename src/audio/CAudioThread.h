#pragma once
// A worker thread that is created suspended and runs its procedure only once released, like the
// desktop's CREATE_SUSPENDED + ResumeThread. The OS thread is detached: it lets go of its own
// resources when the procedure returns. The handle returned to the creator stays valid after that,
// so waiting for the end of a thread that has already ended is always safe.

#include "platform/ThreadSafety.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tesmira::audio
{

class CAudioThread
{
public:
    enum class Priority
    {
        Normal,
        AboveNormal, // where the OS allows it; silently normal otherwise
    };

    // Creates the OS thread, which sets its priority and then waits for Resume. Returns nullptr when
    // the OS cannot create a thread.
    static std::shared_ptr<CAudioThread> CreateSuspended(std::function<int()> procedure, Priority priority);

    // Lets the procedure run. Calling it again does nothing.
    void Resume();

    // Waits for the procedure to return, at most `timeout`; true when it has returned.
    [[nodiscard]] bool WaitForEnd(std::chrono::milliseconds timeout) const;
    [[nodiscard]] bool HasEnded() const;
    // The procedure's result; -1 while it runs.
    int ExitCode() const;
    // True when the thread's priority was raised as asked.
    [[nodiscard]] bool RunsAboveNormal() const;

    CAudioThread(const CAudioThread&) = delete;
    CAudioThread& operator=(const CAudioThread&) = delete;

private:
    CAudioThread() = default;
    void Run(std::function<int()> procedure, Priority priority);

    mutable platform::Mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_bResumed GUARDED_BY(m_mutex) = false;
    bool m_bEnded GUARDED_BY(m_mutex) = false;
    bool m_bAboveNormal GUARDED_BY(m_mutex) = false;
    int m_iExitCode GUARDED_BY(m_mutex) = -1;
};

} // namespace tesmira::audio
