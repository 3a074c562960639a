#pragma once
// An automatically resetting event: Set() wakes exactly one waiter (or the next one to wait), and a
// successful wait puts the event back to "not signalled". Created not signalled. Portable stand-in
// for the desktop's auto-reset event object, which the wave devices signal for every finished block.

#include "platform/ThreadSafety.h"

#include <condition_variable>
#include <mutex>

namespace tesmira::platform
{

class AutoResetEvent
{
public:
    explicit AutoResetEvent(bool initiallySignalled = false);

    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void Set();
    void Reset();
    // Waits up to `timeoutMs` milliseconds (a negative value waits without limit). True when the
    // event was signalled (it is then reset), false on time-out.
    [[nodiscard]] bool Wait(int timeoutMs);

private:
    mutable platform::Mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bSignalled GUARDED_BY(m_mutex);
};

} // namespace tesmira::platform
