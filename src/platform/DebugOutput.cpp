/*
 * Passes each diagnostic text to the installed sink, or to stderr if there is none and the
 * environment asks for it. One mutex is held through both the choice and the write, so a sink is
 * not replaced in the middle of a call.
 */
#include "DebugOutput.h"

#include "ThreadSafety.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tesmira::platform
{
namespace
{
// Every thread's debug text goes through the one sink, which a test may replace meanwhile.
struct SinkSlot
{
    Mutex mutex;
    DebugSink sink GUARDED_BY(mutex);
};

SinkSlot& Slot()
{
    static SinkSlot slot;
    return slot;
}

bool DebugEnabledByEnvironment()
{
    // Evaluated on the first call only; later changes to the variable have no effect.
    static const bool enabled = []
    {
        const char* value = std::getenv("TESMIRA_DEBUG");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }();
    return enabled;
}
} // namespace

void OutputDebugText(std::string_view text)
{
    SinkSlot& slot = Slot();
    MutexLock lock(slot.mutex);
    if (slot.sink)
    {
        // Runs with the mutex held, so a sink must not call OutputDebugText or SetDebugSink.
        slot.sink(text);
        return;
    }
    if (DebugEnabledByEnvironment())
    {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

DebugSink SetDebugSink(DebugSink sink)
{
    SinkSlot& slot = Slot();
    MutexLock lock(slot.mutex);
    DebugSink previous = std::move(slot.sink);
    slot.sink = std::move(sink);
    return previous;
}

} // namespace tesmira::platform
