#pragma once
// Builds the mixers of a virtual scenario step by step:
//
//   VirtualMixerBuilder builder;
//   builder.Mixer("Kuvo QL510").CaptureDevices({0}).PlaybackDevices({0})
//       .Destination(kComponentDstWaveIn, "Recording Control")
//           .List(kControlTypeMux, {"Microphone", "Line In"})
//           .Source(kComponentSrcMicrophone, "Microphone").Control(kControlTypeVolume)
//           .Source(kComponentSrcLine, "Line In");
//   VirtualMixerScenario scenario = builder.Build().value();
//
// Control() and List() add to the line started last (OnDestination() goes back to the destination);
// Disabled(), Values(), UnreadableValues() and UnreadableList() change the control added last. List items
// name sources of the same destination, by name or by index; they are resolved when Build runs.

#include "VirtualMixerScenario.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tesmira::platform
{

class VirtualMixerBuilder
{
public:
    using ItemRef = std::variant<std::string, int>;

    VirtualMixerBuilder& Mixer(std::string name);
    VirtualMixerBuilder& CaptureDevices(std::vector<int> ids);
    VirtualMixerBuilder& PlaybackDevices(std::vector<int> ids);
    VirtualMixerBuilder& UnreadableCapabilities(MixerResult error = MixerResult::InvalidHandle);

    VirtualMixerBuilder& Destination(std::uint32_t componentType, std::string name = {},
                                     std::uint32_t channels = 1);
    VirtualMixerBuilder& Source(std::uint32_t componentType, std::string name = {},
                                std::uint32_t channels = 1);
    VirtualMixerBuilder& OnDestination();
    // Reading the current line's information fails with `error`.
    VirtualMixerBuilder& UnreadableLine(MixerResult error);

    VirtualMixerBuilder& Control(std::uint32_t type);
    VirtualMixerBuilder& List(std::uint32_t type, std::vector<ItemRef> items);
    VirtualMixerBuilder& Disabled();
    VirtualMixerBuilder& Values(std::vector<std::uint32_t> values);
    VirtualMixerBuilder& UnreadableValues();
    VirtualMixerBuilder& UnreadableList();

    // The scenario, or nullopt (with a reason in `error`) when the description is inconsistent:
    // a line or control before its mixer or destination, a list item naming no source.
    std::optional<VirtualMixerScenario> Build(std::string* error = nullptr) const;

private:
    struct PendingList
    {
        std::size_t mixer = 0;
        std::size_t destination = 0;
        std::uint32_t controlId = 0;
        std::vector<ItemRef> items;
    };

    MixerLineModel* CurrentLine();
    MixerControlModel* LastControl();
    void Fail(const std::string& reason);

    VirtualMixerScenario m_scenario;
    std::vector<PendingList> m_lists;
    std::vector<std::uint32_t> m_nextControlId; // per mixer
    bool m_onSource = false;
    bool m_hasLastControl = false; // the current line's last control, until a line is added
    std::string m_error;
};

} // namespace tesmira::platform
