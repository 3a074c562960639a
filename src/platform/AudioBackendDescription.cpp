/*
 * Keeps one process-wide text behind a mutex; readers get a copy, so a later change cannot alter
 * what they hold.
 */
#include "AudioBackendDescription.h"

#include <mutex>

namespace tesmira::platform
{
namespace
{
std::mutex g_mutex;
std::string g_description;
} // namespace

std::string ProcessAudioBackendDescription()
{
    std::lock_guard lock(g_mutex);
    return g_description;
}

void SetProcessAudioBackendDescription(const std::string& description)
{
    std::lock_guard lock(g_mutex);
    g_description = description;
}

} // namespace tesmira::platform
