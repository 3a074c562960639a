#include "AudioBackendDescription.h"

#include "platform/ThreadSafety.h"

#include <mutex>

namespace tesmira::platform
{
namespace
{
platform::Mutex g_mutex;
std::string g_description GUARDED_BY(g_mutex);
} // namespace

std::string ProcessAudioBackendDescription()
{
    platform::MutexLock lock(g_mutex);
    return g_description;
}

void SetProcessAudioBackendDescription(const std::string& description)
{
    platform::MutexLock lock(g_mutex);
    g_description = description;
}

} // namespace tesmira::platform
