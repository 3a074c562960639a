#pragma once
// The tesmira tool's command line: global options, the command name, the command's arguments.
//
//     tesmira [--audio pulse|alsa|virtual:SCENARIO.json|virtual:demo] COMMAND [ARGUMENTS...]
//     tesmira help COMMAND          (also: tesmira COMMAND --help, tesmira COMMAND -h)
//     tesmira --version
//
// --audio (also --audio=VALUE) is accepted before or after the command name; "virtual:demo" names the
// demo speakerphone beside the program, as in the window. "--" ends option handling: later words reach
// the command as operands, with the "--" itself, so the command's own option parsing stops there too
// (CommandWords.h). -h, --help and "help" without a command list the commands; help goes to stdout
// with status 0, usage errors to stderr with kExitUsage.

#include <ostream>
#include <string>
#include <vector>

namespace tesmira::cli
{

// Runs the tool on `args` (without the program name); returns the exit status.
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// True for "pulse", "alsa" and "virtual:" followed by a file name.
[[nodiscard]] bool IsValidAudioOption(const std::string& value);

} // namespace tesmira::cli
