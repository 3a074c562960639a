#pragma once
// An in-memory description of one mixer in the line model of IMixerService: destinations, their
// sources and the controls on every line. Both backends describe their mixers this way (the virtual
// one from a scenario, the ALSA one from a card's simple-mixer elements) and answer the structural
// queries from it through MixerModelService.

#include "IMixerService.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesmira::platform
{

struct MixerControlModel
{
    std::uint32_t controlId = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    std::uint32_t items = 0;
    // For list controls: per item, the line it stands for and its name.
    std::vector<MixerListItem> listItems;
};

struct MixerLineModel
{
    std::uint32_t componentType = 0;
    std::uint32_t lineId = 0;
    std::uint32_t channels = 1;
    std::string name;
    std::vector<MixerControlModel> controls;
    std::vector<MixerLineModel> sources; // only on destination lines
    // When not NoError, reading this line's information fails with this result.
    MixerResult infoError = MixerResult::NoError;
};

struct MixerModel
{
    std::string name;
    std::vector<MixerLineModel> destinations;
    // When not NoError, reading the mixer's capabilities fails with this result.
    MixerResult capabilitiesError = MixerResult::NoError;
};

// Line identifiers: destinations and sources are numbered so that every line of a mixer has its own.
constexpr std::uint32_t MixerDestinationLineId(int destination)
{
    return 0xFFFF0000u | static_cast<std::uint32_t>(destination);
}
constexpr std::uint32_t MixerSourceLineId(int destination, int source)
{
    return (static_cast<std::uint32_t>(source) << 16) | static_cast<std::uint32_t>(destination);
}

} // namespace tesmira::platform
