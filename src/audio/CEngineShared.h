#pragma once
// What the engine shares with its audio threads and the window, besides the per-run context: the
// transport state copy, the four processing flags, the elapsed seconds, the position exchange and
// the notification channel. All of it is lock-free for the threads (atomics read afresh on every
// turn), apart from the notification channel's short post. It is held by shared ownership, so a
// thread that outlives its stop (or the engine) never reads freed memory.

#include "audio/CNotifyChannel.h"
#include "audio/CPositionExchange.h"
#include "platform/TransportStateType.h"

#include <atomic>
#include <cstdint>

namespace tesmira::audio
{

using platform::TransportState;

struct CEngineShared
{
    // The window's state as the threads see it; an atomic of the enum itself, lock-free like an int.
    std::atomic<TransportState> m_transportState{TransportState::Ready};
    static_assert(std::atomic<TransportState>::is_always_lock_free);
    std::atomic<bool> m_bApplyAlgsAtRecordingTime{false};
    std::atomic<bool> m_bApplyAGC{false};
    std::atomic<bool> m_bApplyNR{false};
    std::atomic<bool> m_bLoopPlayback{false};
    std::atomic<float> m_fElapsedSeconds{0.0f};
    CPositionExchange m_position;
    CNotifyChannel m_notify;
};

} // namespace tesmira::audio
