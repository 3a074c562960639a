/*
 * Passes each diagnostic text to the installed sink, or to stderr when there is none and the
 * environment asks for it. One mutex covers both the sink and the writing, so a sink is not
 * replaced while it runs.
 */
#include "DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tesmira::platform
{
namespace
{
std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

DebugSink& CurrentSink()
{
    static DebugSink sink;
    return sink;
}

bool DebugEnabledByEnvironment()
{
    static const bool enabled = [] {
        const char* value = std::getenv("TESMIRA_DEBUG");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }();
    return enabled;
}
} // namespace

void OutputDebugText(std::string_view text)
{
    std::lock_guard lock(SinkMutex());
    if (CurrentSink())
    {
        // Runs with the mutex held, so a sink must not call back into this channel.
        CurrentSink()(text);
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
    std::lock_guard lock(SinkMutex());
    DebugSink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

} // namespace tesmira::platform
