#pragma once
// The process-wide mixer service, installed at start-up by the backend selection next to the wave-device
// service. Until one is installed the process sees no mixers at all.

#include "platform/IMixerService.h"

namespace tesmira::platform
{

IMixerService& CurrentMixerService();
// Installs a mixer service (nullptr restores the empty one). Returns the previous one, or nullptr.
// The caller keeps ownership.
IMixerService* SetCurrentMixerService(IMixerService* service);

} // namespace tesmira::platform
