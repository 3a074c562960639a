#pragma once
// The start-up switches "/C", "/D" and "/P" (letter case does not matter).

#include <string>
#include <string_view>
#include <vector>

namespace tesmira::app
{

struct CommandLineSwitches
{
    bool deviceSelection = false; // "/D" seen
};

// Scans the text after the program name: from the first "/" to each next "/", each time looking at
// the letter after it. C, D and P are accepted (D sets the device-selection flag); any other letter
// ends the scan. Text between switches is skipped.
CommandLineSwitches ScanCommandLine(std::string_view text);

// The program's arguments (after the program name and Qt's own options), taken apart.
struct ProgramArguments
{
    std::string audioOption; // "--audio VALUE" or "--audio=VALUE"
    // Every other argument, joined by blanks, for the switch scan (as earlier versions saw it).
    std::string commandLine;
    // The files named: every argument that is no option ("-..."), no run of switches ("/D", "/P/D"),
    // and everything after "--".
    std::vector<std::string> files;
};
ProgramArguments SplitArguments(const std::vector<std::string>& arguments);

} // namespace tesmira::app
