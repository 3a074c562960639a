/*
 * Assembles mixers, lines and controls from chained calls that work on the mixer, line or control
 * added last. The position is not stored as a pointer but found from the ends of the vectors and
 * the flags m_onSource and m_hasLastControl, so a mixer must come before its destinations, and a
 * destination before its sources and controls. A call out of order changes nothing but the stored
 * error, and the chain goes on; Build then reports the first such error. List items wait in
 * m_lists until Build, since the sources they name may not exist yet.
 */
#include "VirtualMixerBuilder.h"

#include <algorithm>

namespace tesmira::platform
{

VirtualMixerBuilder& VirtualMixerBuilder::Mixer(std::string name)
{
    VirtualMixer mixer;
    mixer.model.name = std::move(name);
    m_scenario.mixers.push_back(std::move(mixer));
    // One counter per mixer, pushed together with it, so that back() on both vectors means the
    // same mixer. Ids start at 1 in each mixer and may repeat between mixers, which works because
    // lookups by id stay within one mixer.
    m_nextControlId.push_back(1);
    m_onSource = false;
    m_hasLastControl = false;
    return *this;
}

// Replaces the list, so a second call for the same mixer drops the ids of the first.
VirtualMixerBuilder& VirtualMixerBuilder::CaptureDevices(std::vector<int> ids)
{
    if (m_scenario.mixers.empty())
        Fail("capture devices before any mixer");
    else
        m_scenario.mixers.back().captureDevices = std::move(ids);
    return *this;
}

VirtualMixerBuilder& VirtualMixerBuilder::PlaybackDevices(std::vector<int> ids)
{
    if (m_scenario.mixers.empty())
        Fail("playback devices before any mixer");
    else
        m_scenario.mixers.back().playbackDevices = std::move(ids);
    return *this;
}

VirtualMixerBuilder& VirtualMixerBuilder::UnreadableCapabilities(MixerResult error)
{
    if (m_scenario.mixers.empty())
        Fail("capabilities error before any mixer");
    else
        m_scenario.mixers.back().model.capabilitiesError = error;
    return *this;
}

VirtualMixerBuilder& VirtualMixerBuilder::Destination(std::uint32_t componentType, std::string name,
                                                      std::uint32_t channels)
{
    if (m_scenario.mixers.empty())
    {
        Fail("destination before any mixer");
        return *this;
    }
    auto& destinations = m_scenario.mixers.back().model.destinations;
    MixerLineModel line;
    line.componentType = componentType;
    // The id comes from the index the line is about to get, so it must be computed before
    // push_back: the first destination gets index 0.
    line.lineId = MixerDestinationLineId(static_cast<int>(destinations.size()));
    line.channels = channels;
    line.name = std::move(name);
    destinations.push_back(std::move(line));
    m_onSource = false;
    m_hasLastControl = false;
    return *this;
}

VirtualMixerBuilder& VirtualMixerBuilder::Source(std::uint32_t componentType, std::string name,
                                                 std::uint32_t channels)
{
    if (m_scenario.mixers.empty() || m_scenario.mixers.back().model.destinations.empty())
    {
        Fail("source before any destination");
        return *this;
    }
    auto& destinations = m_scenario.mixers.back().model.destinations;
    MixerLineModel& destination = destinations.back();
    MixerLineModel line;
    line.componentType = componentType;
    // Indexes of the destination and of the new source, both from 0: the third source of the first
    // destination uses (0, 2).
    line.lineId = MixerSourceLineId(static_cast<int>(destinations.size() - 1),
                                    static_cast<int>(destination.sources.size()));
    line.channels = channels;
    line.name = std::move(name);
    destination.sources.push_back(std::move(line));
    m_onSource = true;
    m_hasLastControl = false;
    return *this;
}

VirtualMixerBuilder& VirtualMixerBuilder::OnDestination()
{
    m_onSource = false;
    // Without this, Disabled() right after OnDestination() could change an older control of the
    // destination instead of being reported.
    m_hasLastControl = false;
    return *this;
}

VirtualMixerBuilder& VirtualMixerBuilder::UnreadableLine(MixerResult error)
{
    if (MixerLineModel* line = CurrentLine())
        line->infoError = error;
    else
        Fail("unreadable line before any line");
    return *this;
}

VirtualMixerBuilder& VirtualMixerBuilder::Control(std::uint32_t type)
{
    MixerLineModel* line = CurrentLine();
    if (line == nullptr)
    {
        Fail("control before any line");
        return *this;
    }
    MixerControlModel control;
    // Numbered across the mixer, not per line: two controls on a destination and one on its source
    // get 1, 2 and 3.
    control.controlId = m_nextControlId.back()++;
    control.type = type;
    line->controls.push_back(std::move(control));
    m_hasLastControl = true;
    return *this;
}

VirtualMixerBuilder& VirtualMixerBuilder::List(std::uint32_t type, std::vector<ItemRef> items)
{
    Control(type);
    // Null just when Control found no line and has already recorded the error.
    MixerControlModel* control = LastControl();
    if (control == nullptr)
        return *this;
    // The count is set now, before the items are moved away; the entries themselves are filled in
    // by Build. The pending record holds indexes and an id rather than pointers, because the
    // vectors may still grow and Build works on a copy.
    control->items = static_cast<std::uint32_t>(items.size());
    m_lists.push_back(PendingList{m_scenario.mixers.size() - 1,
                                  m_scenario.mixers.back().model.destinations.size() - 1, control->controlId,
                                  std::move(items)});
    return *this;
}

VirtualMixerBuilder& VirtualMixerBuilder::Disabled()
{
    if (MixerControlModel* control = LastControl())
        control->flags |= kControlFlagDisabled;
    else
        Fail("Disabled() without a control");
    return *this;
}

VirtualMixerBuilder& VirtualMixerBuilder::Values(std::vector<std::uint32_t> values)
{
    if (MixerControlModel* control = LastControl())
        m_scenario.mixers.back().initialValues[control->controlId] = std::move(values);
    else
        Fail("Values() without a control");
    return *this;
}

VirtualMixerBuilder& VirtualMixerBuilder::UnreadableValues()
{
    if (MixerControlModel* control = LastControl())
        m_scenario.mixers.back().unreadableControls.insert(control->controlId);
    else
        Fail("UnreadableValues() without a control");
    return *this;
}

VirtualMixerBuilder& VirtualMixerBuilder::UnreadableList()
{
    if (MixerControlModel* control = LastControl())
        m_scenario.mixers.back().unreadableLists.insert(control->controlId);
    else
        Fail("UnreadableList() without a control");
    return *this;
}

std::optional<VirtualMixerScenario> VirtualMixerBuilder::Build(std::string* error) const
{
    auto failed = [error](const std::string& reason) -> std::optional<VirtualMixerScenario>
    {
        if (error != nullptr)
            *error = reason;
        return std::nullopt;
    };
    if (!m_error.empty())
        return failed(m_error);

    // Lists are resolved in a copy, so the builder stays as it was and can be extended and built
    // again.
    VirtualMixerScenario scenario = m_scenario;
    for (const PendingList& pending : m_lists)
    {
        MixerLineModel& destination = scenario.mixers[pending.mixer].model.destinations[pending.destination];
        std::vector<MixerListItem> items;
        for (const ItemRef& ref : pending.items)
        {
            const MixerLineModel* source = nullptr;
            if (const auto* name = std::get_if<std::string>(&ref))
            {
                // The first source with the name wins; of two sources with the same name, the
                // second can be reached by its index only.
                auto found = std::find_if(destination.sources.begin(), destination.sources.end(),
                                          [&](const MixerLineModel& line) { return line.name == *name; });
                if (found == destination.sources.end())
                    return failed("list item \"" + *name + "\" names no source of destination \"" +
                                  destination.name + "\"");
                source = &*found;
            }
            else
            {
                int index = std::get<int>(ref);
                if (index < 0 || static_cast<std::size_t>(index) >= destination.sources.size())
                    return failed("list item " + std::to_string(index) +
                                  " names no source of destination \"" + destination.name + "\"");
                source = &destination.sources[static_cast<std::size_t>(index)];
            }
            items.push_back(MixerListItem{source->lineId, 0, source->name});
        }
        // The list sits on the destination or on one of its sources.
        auto attach = [&](MixerLineModel& line)
        {
            for (MixerControlModel& control : line.controls)
            {
                // Ids are unique within the mixer, so one control matches, whichever line of the
                // destination it sits on.
                if (control.controlId == pending.controlId)
                    control.listItems = items;
            }
        };
        attach(destination);
        for (MixerLineModel& source : destination.sources)
            attach(source);
    }
    return scenario;
}

// Gives the line that new controls go to, or null before the first destination of the newest
// mixer. The pointer is good only until another line is added, as that may move the vector's
// elements.
MixerLineModel* VirtualMixerBuilder::CurrentLine()
{
    if (m_scenario.mixers.empty() || m_scenario.mixers.back().model.destinations.empty())
        return nullptr;
    MixerLineModel& destination = m_scenario.mixers.back().model.destinations.back();
    if (m_onSource && !destination.sources.empty())
        return &destination.sources.back();
    return &destination;
}

MixerControlModel* VirtualMixerBuilder::LastControl()
{
    MixerLineModel* line = CurrentLine();
    if (!m_hasLastControl || line == nullptr || line->controls.empty())
        return nullptr;
    return &line->controls.back();
}

// Keeps the first reason, since later ones often follow from it: Control() without a line and then
// Disabled() leaves "control before any line".
void VirtualMixerBuilder::Fail(const std::string& reason)
{
    if (m_error.empty())
        m_error = reason;
}

} // namespace tesmira::platform
