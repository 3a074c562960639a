/*
 * Splits paths and builds file names by string operations alone, without touching the disk.
 * FolderOf keeps the trailing separator, so a name can be appended directly, and FolderOf followed
 * by NamePartOf gives back the original path.
 */
#include "FileNames.h"

#include <cstdio>

namespace tesmira::ui
{

std::string ExtensionOf(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePartOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DefaultSaveName(const std::string& folder, const std::tm& localTime)
{
    // Fixed English abbreviations: the name must not change with the user's language.
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A month outside 0 to 11 becomes January, which keeps the table index in bounds.
    const int month = localTime.tm_mon >= 0 && localTime.tm_mon < 12 ? localTime.tm_mon : 0;
    char text[96];
    // tm_year counts from 1900, so 110 prints as 2010.
    std::snprintf(text, sizeof text, "Record_%s %02d %04d %02d-%02d-%02d", kMonths[month], localTime.tm_mday,
                  localTime.tm_year + 1900, localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
    // No separator is added: `folder` must be empty or end in '/'.
    return folder + text;
}

std::string RecordFileNameBeside(const std::string& recordFile)
{
    return FolderOf(recordFile) + "TesmiraRecorded.wav";
}

} // namespace tesmira::ui
