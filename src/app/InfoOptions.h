#pragma once
// "--help" and "--version" of the window program: answered on standard output before anything else
// starts, so they work without a display and change no settings.

#include <string>
#include <vector>

namespace tesmira::app
{

enum class InfoRequest
{
    None,
    Help,
    Version,
};

// The first of "-h", "--help" or "--version" among the words after the program name (the value of
// "--audio" is passed over; nothing is read after "--").
InfoRequest InfoAsked(const std::vector<std::string>& args);

// The usage and the options, ending with a line feed.
std::string HelpText();
// "tesmira-recording <version>" and a line feed.
std::string VersionText();

} // namespace tesmira::app
