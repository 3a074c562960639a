#pragma once
// Why a file could not be made, written, opened or a program started, in the plain words a message
// to the user gives after the file's name: "no space left on the disk", "permission denied".

#include <string>

namespace tesmira::platform
{

// The words for an errno value, lower case, without a full stop; the system's own text for a value
// without words of ours, and empty for 0.
std::string PlainReason(int errnoValue);

// `text` followed by " (reason)", or `text` alone for 0: "Can't write file : PATH (no space left on
// the disk)".
std::string WithReason(const std::string& text, int errnoValue);

} // namespace tesmira::platform
