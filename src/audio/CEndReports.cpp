/*
 * Queues prompt requests under a mutex until the first Collect, after which Add shows them
 * directly.
 */
#include "CEndReports.h"

#include <utility>

namespace tesmira::audio
{

void CEndReports::Add(platform::PromptRequest request)
{
    {
        platform::MutexLock lock(m_mutex);
        if (!m_bCollected)
        {
            m_reports.push_back(std::move(request));
            return;
        }
    }
    // Runs with the mutex released, so however long Show takes, Collect is not held up.
    platform::CurrentPrompt().Show(request);
}

std::vector<platform::PromptRequest> CEndReports::Collect()
{
    platform::MutexLock lock(m_mutex);
    m_bCollected = true;
    return std::exchange(m_reports, {});
}

} // namespace tesmira::audio
