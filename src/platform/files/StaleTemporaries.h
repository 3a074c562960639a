#pragma once
// What a crash leaves behind of a save: the half-written temporaries (PendingFile) in the folders a
// program writes to. They are cleared once at start, off the caller's thread: a folder may be on a
// slow disk or a network share.

#include <string>
#include <thread>
#include <vector>

namespace tesmira::platform
{

// Removes the stale temporaries of `folders` (RemoveStalePendingFiles) and of the folders in the
// record of temporaries (PendingFolders.h) on a thread of its own, which the destructor joins.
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

} // namespace tesmira::platform
