#include "PulseDeviceNaming.h"

#include "platform/IWaveDeviceService.h"

#include <algorithm>

namespace tesmira::platform
{
namespace
{
// Cuts `text` to at most `limit` bytes, backing off to the start of a UTF-8 character so that a
// description in any language stays valid text.
std::string CutToCharacter(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    return text.substr(0, end);
}
} // namespace

std::string PulseProductName(const PulseDeviceInfo& device)
{
    const std::string& name = !device.cardName.empty()      ? device.cardName
                              : !device.description.empty() ? device.description
                                                            : device.name;
    return CutToCharacter(name, kMaxDeviceNameLength);
}

std::vector<PulseDeviceInfo> PulseWaveDevices(std::vector<PulseDeviceInfo> listed)
{
    std::erase_if(listed, [](const PulseDeviceInfo& device) { return device.isMonitor; });
    std::stable_sort(listed.begin(), listed.end(),
                     [](const PulseDeviceInfo& a, const PulseDeviceInfo& b) { return a.index < b.index; });
    return listed;
}

} // namespace tesmira::platform
