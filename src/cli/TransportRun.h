#pragma once
// What `record` and `play` share: installing the audio backend, Ctrl-C/SIGTERM handling, running
// one transport of the engine until it should end, and on a terminal the line of elapsed time (and,
// while recording, the level) rewritten in place.

#include "audio/CRecUtilAudio.h"
#include "cli/CToolWindow.h"
#include "cli/CommandContext.h"

#include <functional>
#include <string>

namespace tesmira::cli
{

// Starts the engine in `state` (recording or playback) and waits until `finished` says so, a
// signal asks to stop, or the engine's thread has ended on its own; then stops the engine and
// waits for its thread to finish its file. Returns the thread's exit code, or -1 when Start failed.
int RunTransport(audio::CRecUtilAudio& engine, CToolWindow& window, platform::TransportState state,
                 const std::function<bool()>& finished, std::ostream& err);

// Parses a positive number of seconds; false when `text` is not one.
[[nodiscard]] bool ParseSeconds(const std::string& text, double& seconds);

} // namespace tesmira::cli
