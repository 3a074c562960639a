#pragma once
// What a crash leaves behind of a save: the half-written temporaries (platform::PendingFile) in the
// folders the window writes to. They are cleared once at start, off the window's thread: a folder
// may be on a slow disk or a network share.

#include "settings/CConfiguration.h"

#include <string>
#include <thread>
#include <vector>

namespace tesmira::app
{

// The folders the window writes files into: the recordings' folder, the folder of the last Save As
// and Open, and those of the files it keeps (the recording, the file loaded, its playable copy).
// Each once, in that order.
std::vector<std::string> FoldersWrittenTo(const settings::CConfiguration& configuration);

// Removes the stale temporaries of `folders` on a thread of its own, which the destructor joins.
class StaleTemporaryCleanup
{
public:
    explicit StaleTemporaryCleanup(std::vector<std::string> folders);
    ~StaleTemporaryCleanup();
    StaleTemporaryCleanup(const StaleTemporaryCleanup&) = delete;
    StaleTemporaryCleanup& operator=(const StaleTemporaryCleanup&) = delete;

private:
    std::thread m_thread;
};

} // namespace tesmira::app
