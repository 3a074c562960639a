#pragma once
// The demo speakerphone's --audio value, "virtual:demo", and the scenario it names: the demo that
// ships beside the program. Shared by the window and the tesmira tool, so both read the value alike;
// kept free of Qt and of the window's libraries for the tool's sake.

#include <string>

namespace tesmira::app
{

// The demo scenario beside the program: <program folder>demo/demo.json. An installed program's
// folder holds a link to the demo's arch-independent files.
std::string DemoScenarioPath(const std::string& programFolder);

// "virtual:demo" becomes "virtual:<demo scenario>"; every other value is returned unchanged.
std::string ExpandAudioOption(const std::string& option, const std::string& programFolder);

// True for the demo speakerphone's option ("virtual:demo").
[[nodiscard]] bool IsDemoOption(const std::string& option);

} // namespace tesmira::app
