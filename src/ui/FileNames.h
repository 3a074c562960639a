#pragma once
// Path pieces as the file commands see them. The separator is the native '/', which takes the place
// of the desktop's backslash; extensions are compared exactly (only "wav" and "mp3" in lower case).

#include <ctime>
#include <string>

namespace tesmira::ui
{

// The text after the last '.' of a path; the whole path when it has none.
std::string ExtensionOf(const std::string& path);
// The path up to and including its last separator; empty when it has none.
std::string FolderOf(const std::string& path);
// The text after the last separator; the whole path when it has none.
std::string NamePartOf(const std::string& path);

// "Record_" + "%b %d %Y" + " " + "%H-%M-%S" in `folder`, with English month abbreviations whatever
// the locale: Record_Jan 05 2010 14-03-27.
std::string DefaultSaveName(const std::string& folder, const std::tm& localTime);

// The recording's file: "TesmiraRecorded.wav" in the folder of the current record file.
std::string RecordFileNameBeside(const std::string& recordFile);

} // namespace tesmira::ui
