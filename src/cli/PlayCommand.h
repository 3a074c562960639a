#pragma once
// tesmira play IN.wav --device NAME [--loop] [--nr] [--agc]
//
// Plays a WAV file in its own format through the engine's playback thread on the playback device of
// exactly that product name, until the end (or, with --loop, until Ctrl-C/SIGTERM). --nr/--agc
// enhance the sound while it plays. Exit status 0 on success, 1 on a failure the engine reports,
// 2 on a usage error.

#include "cli/CommandContext.h"

#include <string>
#include <vector>

namespace tesmira::cli
{

int RunPlayCommand(CommandContext& context, const std::vector<std::string>& args);

} // namespace tesmira::cli
