/*
 * Forwards each post to the attached target under the mutex that Attach also takes, and drops it
 * when none is attached.
 */
#include "CNotifyChannel.h"

#include <utility>

namespace tesmira::audio
{

void CNotifyChannel::Attach(IEngineNotify* target)
{
    // Blocks until a post under way has returned, so the old target must stay alive until Attach
    // is done.
    platform::MutexLock lock(m_mutex);
    m_pTarget = target;
}

void CNotifyChannel::PostStopRequest()
{
    platform::MutexLock lock(m_mutex);
    if (m_pTarget != nullptr)
        m_pTarget->PostStopRequest();
}

void CNotifyChannel::PostBlockArrived(BlockArrivedNotice notice)
{
    platform::MutexLock lock(m_mutex);
    if (m_pTarget != nullptr)
        m_pTarget->PostBlockArrived(std::move(notice));
}

void CNotifyChannel::PostRunEnded()
{
    platform::MutexLock lock(m_mutex);
    if (m_pTarget != nullptr)
        m_pTarget->PostRunEnded();
}

} // namespace tesmira::audio
