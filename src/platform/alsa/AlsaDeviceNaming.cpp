/*
 * Builds device names of at most kMaxDeviceNameLength characters from card lists and hint texts.
 */
#include "AlsaDeviceNaming.h"

#include "platform/IWaveDeviceService.h"

#include <set>

namespace tesmira::platform
{

std::vector<std::string> NameCardDevices(const std::vector<AlsaCardPcm>& pcms)
{
    std::vector<std::string> names;
    std::set<int> namedCards;
    for (const AlsaCardPcm& pcm : pcms)
    {
        const std::string cardName = pcm.cardName.substr(0, kMaxDeviceNameLength);
        if (namedCards.insert(pcm.card).second)
        {
            names.push_back(cardName);
            continue;
        }
        const std::string suffix = " #" + std::to_string(pcm.device);
        // The suffix is never cut: for device 3, " #3" takes 3 of 31 characters and leaves 28 for
        // the card name.
        names.push_back(cardName.substr(0, kMaxDeviceNameLength - suffix.size()) + suffix);
    }
    return names;
}

std::string NameFromHintDescription(const std::string& description)
{
    // Without a newline, find gives npos and substr keeps the whole text.
    return description.substr(0, description.find('\n')).substr(0, kMaxDeviceNameLength);
}

} // namespace tesmira::platform
