/*
 * Fills a template by replacing the first marker as plain text, not through printf, so percent
 * signs in the value stay as they are and a template without the marker comes back unchanged.
 */
#include "TextFormat.h"

#include <cstring>

namespace tesmira::audio
{
namespace
{
std::string ReplaceFirst(const char* format, const char* marker, const std::string& value)
{
    std::string result(format);
    const std::size_t at = result.find(marker);
    if (at != std::string::npos)
        result.replace(at, std::strlen(marker), value);
    return result;
}
} // namespace

std::string FormatWithText(const char* format, const std::string& value)
{
    return ReplaceFirst(format, "%s", value);
}

std::string FormatWithNumber(const char* format, int value)
{
    return ReplaceFirst(format, "%d", std::to_string(value));
}

} // namespace tesmira::audio
