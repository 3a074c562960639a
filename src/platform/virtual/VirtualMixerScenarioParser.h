#pragma once
// Reads the "mixers" member of a virtual scenario file (the wave devices of the same file are read
// by the wave-device side). The format is described in docs/virtual-devices.md.

#include "VirtualMixerScenario.h"

#include <QJsonObject>

#include <optional>
#include <string>

namespace tesmira::platform
{

// The mixers of a scenario's root object; a root without "mixers" has none. nullopt, with a reason
// in `error`, when the member is malformed.
std::optional<VirtualMixerScenario> ParseVirtualMixers(const QJsonObject& root, std::string& error);

// The same from a scenario file.
std::optional<VirtualMixerScenario> LoadVirtualMixers(const std::string& path, std::string& error);

} // namespace tesmira::platform
