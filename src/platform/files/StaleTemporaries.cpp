/*
 * Sweeps the folders one after another on a thread that owns the list of them.
 */
#include "StaleTemporaries.h"

#include "PendingFile.h"

#include <utility>

namespace tesmira::platform
{

StaleTemporaryCleanup::StaleTemporaryCleanup(std::vector<std::string> folders)
    : m_thread([folders = std::move(folders)] {
          for (const std::string& folder : folders)
              RemoveStalePendingFiles(folder);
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
