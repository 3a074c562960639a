#include "StaleTemporaries.h"

#include "PendingFile.h"
#include "PendingFolders.h"

#include <utility>

namespace tesmira::platform
{

StaleTemporaryCleanup::StaleTemporaryCleanup(std::vector<std::string> folders)
    : m_thread(
          [folders = std::move(folders)]
          {
              for (const std::string& folder : folders)
                  RemoveStalePendingFiles(folder);
              // And wherever else a temporary of ours was made (a Save As to a folder no setting names).
              RemoveRecordedStalePendingFiles();
          })
{
}

StaleTemporaryCleanup::~StaleTemporaryCleanup()
{
    // Destroying a joinable std::thread would call std::terminate.
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace tesmira::platform
