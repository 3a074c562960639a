#pragma once
// The engine's end of the two thread messages. The target can be replaced or withdrawn at any time
// (a new transport, the engine's destruction) while a thread that outlived its stop is still
// posting: a post and a change of target never overlap, and after Attach(nullptr) returns no post
// reaches the old target. With no target the posts go nowhere, as messages to the desktop window do.

#include "audio/IEngineNotify.h"
#include "platform/ThreadSafety.h"

#include <mutex>

namespace tesmira::audio
{

class CNotifyChannel
{
public:
    void Attach(IEngineNotify* target);
    void PostStopRequest();
    void PostBlockArrived(BlockArrivedNotice notice);
    void PostRunEnded();

private:
    // Held only for the duration of a post, which never waits for the window.
    platform::Mutex m_mutex;
    IEngineNotify* m_pTarget GUARDED_BY(m_mutex) = nullptr;
};

} // namespace tesmira::audio
