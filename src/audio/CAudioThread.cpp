#include "CAudioThread.h"

#include "platform/ThreadPriority.h"

#include <system_error>
#include <thread>

namespace tesmira::audio
{

std::shared_ptr<CAudioThread> CAudioThread::CreateSuspended(std::function<int()> procedure, Priority priority)
{
    std::shared_ptr<CAudioThread> handle(new CAudioThread());
    try
    {
        // The thread keeps the handle alive for as long as it runs; the creator keeps it for waiting.
        std::thread([handle, procedure = std::move(procedure), priority]() mutable
                    { handle->Run(std::move(procedure), priority); })
            .detach();
    }
    catch (const std::system_error&)
    {
        return nullptr;
    }
    return handle;
}

void CAudioThread::Run(std::function<int()> procedure, Priority priority)
{
    const bool raised = priority == Priority::AboveNormal && platform::RaiseCurrentThreadAboveNormal();
    {
        platform::MutexLock lock(m_mutex);
        m_bAboveNormal = raised;
        m_changed.wait(lock.Native(), [this]() REQUIRES(m_mutex) { return m_bResumed; });
    }
    const int exitCode = procedure();
    // The procedure's captures (and whatever they own) are released before the end is announced, so
    // a waiter that sees the end also sees those resources let go.
    procedure = nullptr;
    platform::MutexLock lock(m_mutex);
    m_iExitCode = exitCode;
    m_bEnded = true;
    m_changed.notify_all();
}

void CAudioThread::Resume()
{
    platform::MutexLock lock(m_mutex);
    m_bResumed = true;
    m_changed.notify_all();
}

bool CAudioThread::WaitForEnd(std::chrono::milliseconds timeout) const
{
    platform::MutexLock lock(m_mutex);
    return m_changed.wait_for(lock.Native(), timeout, [this]() REQUIRES(m_mutex) { return m_bEnded; });
}

bool CAudioThread::HasEnded() const
{
    platform::MutexLock lock(m_mutex);
    return m_bEnded;
}

int CAudioThread::ExitCode() const
{
    platform::MutexLock lock(m_mutex);
    return m_iExitCode;
}

bool CAudioThread::RunsAboveNormal() const
{
    platform::MutexLock lock(m_mutex);
    return m_bAboveNormal;
}

} // namespace tesmira::audio
