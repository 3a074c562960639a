#pragma once
// The tesmira tool's command line: global options, the command name, the command's arguments.
//
//     tesmira [--audio pulse|alsa|virtual:SCENARIO.json] COMMAND [ARGUMENTS...]
//
// --audio (also --audio=VALUE) is accepted before or after the command name; "--" ends option
// handling, so later words reach the command unchanged. -h, --help and "help" list the commands.

#include <ostream>
#include <string>
#include <vector>

namespace tesmira::cli
{

// Runs the tool on `args` (without the program name); returns the exit status.
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// True for "pulse", "alsa" and "virtual:" followed by a file name.
bool IsValidAudioOption(const std::string& value);

} // namespace tesmira::cli
