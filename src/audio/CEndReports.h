#pragma once
// The messages an audio thread has for the user when its run ends: a device that went away, a
// recording file that could not be finished, sound the disk could not take in time. The engine's
// Stop collects them once the thread has ended (or its wait is over) and shows them on the caller's
// thread, after the window has left its transport state. A thread never waits for a box while the
// window may be waiting for that thread; only a report made after the engine has collected (by a
// thread that outlived Stop's wait) is shown by the thread itself, as nobody else is left to.

#include "platform/IPrompt.h"
#include "platform/ThreadSafety.h"

#include <mutex>
#include <vector>

namespace tesmira::audio
{

class CEndReports
{
public:
    // Thread side: keeps the message for the engine, or shows it at once when the engine has
    // already collected.
    void Add(platform::PromptRequest request);
    // Engine side: takes the messages kept so far; later ones are shown by the thread itself.
    std::vector<platform::PromptRequest> Collect();

private:
    platform::Mutex m_mutex;
    bool m_bCollected GUARDED_BY(m_mutex) = false;
    std::vector<platform::PromptRequest> m_reports GUARDED_BY(m_mutex);
};

} // namespace tesmira::audio
