#pragma once
// tesmira devices: one line per device of the chosen audio backend, "capture N: NAME" for every
// capture device, then "playback N: NAME" for every playback device.

#include "cli/CommandContext.h"
#include "platform/IWaveDeviceService.h"

#include <ostream>
#include <string>
#include <vector>

namespace tesmira::cli
{

void PrintDevices(const platform::IWaveDeviceService& service, std::ostream& out);

// Installs the backend of --audio (or TESMIRA_AUDIO, else ALSA) and prints its devices.
int RunDevicesCommand(CommandContext& context, const std::vector<std::string>& args);

} // namespace tesmira::cli
