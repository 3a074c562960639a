#pragma once
// The start-up switches "/C", "/D" and "/P" (letter case does not matter).

#include <string>
#include <string_view>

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

} // namespace tesmira::app
