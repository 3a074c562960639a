#pragma once
// printf-style message texts with one argument, as the desktop's message texts are built.

#include <string>

namespace tesmira::audio
{

// `format` with its one "%s" replaced by `value` (any other character is kept as it stands).
std::string FormatWithText(const char* format, const std::string& value);
// `format` with its one "%d" replaced by `value`.
std::string FormatWithNumber(const char* format, int value);

} // namespace tesmira::audio
