#pragma once
// The mixers of a virtual scenario: per mixer its line model, the wave devices it controls and the
// values its controls start with. Made by VirtualMixerBuilder (tests) or read from the "mixers" member
// of a scenario file (VirtualMixerScenarioParser).

#include "platform/MixerModel.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace tesmira::platform
{

struct VirtualMixer
{
    MixerModel model;
    // Wave devices (by id) that this mixer controls. A device listed by no mixer has no known mixer:
    // asking for it fails.
    std::vector<int> captureDevices;
    std::vector<int> playbackDevices;
    // Starting values by control id; controls not listed start at 0 on every channel or item.
    std::map<std::uint32_t, std::vector<std::uint32_t>> initialValues;
    // Controls whose current values cannot be read.
    std::set<std::uint32_t> unreadableControls;
    // List controls whose items cannot be read.
    std::set<std::uint32_t> unreadableLists;
};

struct VirtualMixerScenario
{
    std::vector<VirtualMixer> mixers;
};

} // namespace tesmira::platform
