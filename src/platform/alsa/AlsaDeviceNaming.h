#pragma once
// How the ALSA wave devices get their product names (see docs/alsa-devices.md). Kept apart from the
// alsa-lib calls so the rules are tested with plain lists.

#include <string>
#include <vector>

namespace tesmira::platform
{

// One PCM device of a sound card, in one direction.
struct AlsaCardPcm
{
    int card = -1;
    std::string cardName; // the card's name as the driver reports it (a USB unit's product name)
    int device = 0;
};

// Names for the PCM devices of one direction, in the order given (cards ascending, devices
// ascending within a card). A card's first device in the direction is named after the card; each
// further one gets " #<device number>" after the card name, the card name cut so that the whole
// name stays within 31 characters.
std::vector<std::string> NameCardDevices(const std::vector<AlsaCardPcm>& pcms);

// The product name of a user-defined PCM from its hint description: the first line, cut to 31
// characters.
std::string NameFromHintDescription(const std::string& description);

} // namespace tesmira::platform
