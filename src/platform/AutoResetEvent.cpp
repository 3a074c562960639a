/*
 * A flag guarded by a mutex, with a condition variable to wake waiters. Signals are not counted:
 * two Set() calls before a wait release one wait, so a waiter must check for itself how much work
 * is finished.
 */
#include "AutoResetEvent.h"

#include <chrono>

namespace tesmira::platform
{

AutoResetEvent::AutoResetEvent(bool initiallySignalled) : m_bSignalled(initiallySignalled) {}

void AutoResetEvent::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_bSignalled = true;
    }
    m_cv.notify_one();
}

void AutoResetEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_bSignalled = false;
}

bool AutoResetEvent::Wait(int timeoutMs)
{
    // A timeout of 0 only polls. The predicate absorbs spurious wake-ups, and clearing the flag
    // under the same lock lets one waiter alone consume the signal.
    std::unique_lock lock(m_mutex);
    if (timeoutMs < 0)
        m_cv.wait(lock, [this] { return m_bSignalled; });
    else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_bSignalled; }))
        return false;
    m_bSignalled = false;
    return true;
}

bool AutoResetEvent::IsSignalled() const
{
    std::lock_guard lock(m_mutex);
    return m_bSignalled;
}

} // namespace tesmira::platform
