#pragma once
// Reads a virtual scenario from its JSON file (described in docs/virtual-devices.md). File names
// in it are taken relative to the scenario file's folder. Members of the top-level object other
// than "captureDevices" and "playbackDevices" belong to other services and are passed over.

#include "platform/virtual/VirtualScenario.h"

#include <string>

namespace tesmira::platform
{

// False with a reason in `error` when the file cannot be read or does not describe a scenario.
[[nodiscard]] bool LoadVirtualScenario(const std::string& path, VirtualScenario& scenario,
                                       std::string& error);
// The same from the file's text; `baseFolder` anchors relative file names.
[[nodiscard]] bool ParseVirtualScenario(const std::string& json, const std::string& baseFolder,
                                        VirtualScenario& scenario, std::string& error);

} // namespace tesmira::platform
