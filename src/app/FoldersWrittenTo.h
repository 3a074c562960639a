#pragma once
// The folders the window writes files into, where a crash may have left the temporary of a save
// (platform/files/StaleTemporaries.h clears them at start).

#include "settings/CConfiguration.h"

#include <string>
#include <vector>

namespace tesmira::app
{

// The recordings' folder, the folder of the last Save As and Open, and those of the files the window
// keeps (the recording, the file loaded, its playable copy). Each once, in that order.
std::vector<std::string> FoldersWrittenTo(const settings::CConfiguration& configuration);

} // namespace tesmira::app
