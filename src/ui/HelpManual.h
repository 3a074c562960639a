#pragma once
// Where the user's manual is: "Tesmira Recording Utility Help.chm" in the install folder, or, as
// this desktop has no compiled-help viewer, the HTML manual of the same name beside it when it is there.

#include <string>

namespace tesmira::ui
{

inline constexpr const char* kHelpFileName = "Tesmira Recording Utility Help.chm";

std::string HelpManualPath(const std::string& installDirectory);

// What the user is told when the manual at `path` is not there, or is there but nothing on this
// desktop opens it: where it is, so it can be found and opened by hand.
std::string ManualMissingText(const std::string& path);
std::string ManualNotOpenedText(const std::string& path);

} // namespace tesmira::ui
