#include "AutoResetEvent.h"

#include <chrono>

namespace tesmira::platform
{

AutoResetEvent::AutoResetEvent(bool initiallySignalled) : m_bSignalled(initiallySignalled) {}

void AutoResetEvent::Set()
{
    {
        platform::MutexLock lock(m_mutex);
        m_bSignalled = true;
    }
    m_cv.notify_one();
}

void AutoResetEvent::Reset()
{
    platform::MutexLock lock(m_mutex);
    m_bSignalled = false;
}

bool AutoResetEvent::Wait(int timeoutMs)
{
    platform::MutexLock lock(m_mutex);
    if (timeoutMs < 0)
        m_cv.wait(lock.Native(), [this]() REQUIRES(m_mutex) { return m_bSignalled; });
    else if (!m_cv.wait_for(lock.Native(), std::chrono::milliseconds(timeoutMs),
                            [this]() REQUIRES(m_mutex) { return m_bSignalled; }))
        return false;
    m_bSignalled = false;
    return true;
}

} // namespace tesmira::platform
