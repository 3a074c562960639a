#pragma once
// The diagnostic channel: texts the user never sees ("Unable to query registry\n", "Exiting
// MicrophoneThread()\n"). Silent unless TESMIRA_DEBUG is set to a non-empty value other than "0",
// in which case the texts go to stderr verbatim. Tests install a sink to look at them.

#include <functional>
#include <string_view>

namespace tesmira::platform
{

using DebugSink = std::function<void(std::string_view)>;

// Writes one diagnostic text exactly as given (no line end is added).
void OutputDebugText(std::string_view text);

// Replaces the destination of the channel; an empty sink restores the default. Returns the previous sink.
DebugSink SetDebugSink(DebugSink sink);

} // namespace tesmira::platform
