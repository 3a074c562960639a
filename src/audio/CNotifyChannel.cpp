/*
 * Forwards posts to the attached target under one mutex, so Attach waits for a post under way
 * before it swaps the pointer.
 */
#include "CNotifyChannel.h"

#include <utility>

namespace tesmira::audio
{

void CNotifyChannel::Attach(IEngineNotify* target)
{
    std::lock_guard lock(m_mutex);
    m_pTarget = target;
}

void CNotifyChannel::PostStopRequest(int wParam)
{
    // The target must not call back into this channel from a post: std::mutex is not recursive.
    std::lock_guard lock(m_mutex);
    if (m_pTarget != nullptr)
        m_pTarget->PostStopRequest(wParam);
}

void CNotifyChannel::PostBlockArrived(BlockArrivedNotice notice)
{
    std::lock_guard lock(m_mutex);
    if (m_pTarget != nullptr)
        m_pTarget->PostBlockArrived(std::move(notice));
}

void CNotifyChannel::PostRunEnded()
{
    std::lock_guard lock(m_mutex);
    if (m_pTarget != nullptr)
        m_pTarget->PostRunEnded();
}

} // namespace tesmira::audio
