#pragma once
// Folders that hold recordings of meetings are for their user alone: every folder made here is
// readable, writable and searchable by its owner only (0700), whatever the umask says. A folder that
// exists already is left exactly as its user set it up.

#include <string>

namespace tesmira::platform
{

// Makes `folder` and each of its parents that is missing, each with mode 0700. True when `folder`
// is a folder afterwards (made here or there before); false with the errno of the step that failed.
[[nodiscard]] bool CreatePrivateFolders(const std::string& folder, int& error);

} // namespace tesmira::platform
