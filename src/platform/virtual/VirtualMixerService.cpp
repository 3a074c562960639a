/*
 * Answers mixer queries and writes from a scenario held in memory instead of from sound hardware.
 * The constructor gives each control of the scenario an entry in m_values; the getters and setters
 * then find a control through Place, check the request against its model, and only afterwards lock
 * m_mutex to read or change that entry. Accepted writes also go to m_writes under the same lock,
 * so values and log agree. The scenario does not change after construction and is therefore read
 * without the lock.
 */
#include "VirtualMixerService.h"

#include <algorithm>

namespace tesmira::platform
{
namespace
{
// Splits the controls into two families: the Unsigned calls accept just these types and the
// Boolean calls just the others, so a type added here moves from one pair of calls to the other.
bool IsFader(std::uint32_t type)
{
    return type == kControlTypeVolume || type == kControlTypeBass || type == kControlTypeTreble;
}

// Searches the mixers in order and returns the index of the first whose list holds the id. The
// pointer to member picks the capture or the playback list, so both lookups share one loop. If two
// mixers list the same id, the lower index wins.
std::optional<int> MixerListing(const VirtualMixerScenario& scenario, int id,
                                std::vector<int> VirtualMixer::*devices)
{
    for (std::size_t m = 0; m < scenario.mixers.size(); ++m)
    {
        const std::vector<int>& list = scenario.mixers[m].*devices;
        if (std::find(list.begin(), list.end(), id) != list.end())
            return static_cast<int>(m);
    }
    return std::nullopt;
}
} // namespace

VirtualMixerService::VirtualMixerService(VirtualMixerScenario scenario) : m_scenario(std::move(scenario))
{
    // The accessors read m_values with at(), which throws on a missing key, so this walk has to
    // cover the same lines as Place: the destinations and their sources.
    for (std::size_t m = 0; m < m_scenario.mixers.size(); ++m)
    {
        const VirtualMixer& mixer = m_scenario.mixers[m];
        // The constructor's own: no other thread sees the object yet.
        auto fill = [&](const MixerLineModel& line) NO_THREAD_SAFETY_ANALYSIS
        {
            for (const MixerControlModel& control : line.controls)
            {
                const ControlPlace place{&control, &line};
                std::vector<std::uint32_t> values(ValueCount(place), 0);
                auto initial = mixer.initialValues.find(control.controlId);
                if (initial != mixer.initialValues.end())
                {
                    // Missing initial values stay 0 and surplus ones are dropped. A two-channel
                    // fader without items and with initial {30000} starts as {30000, 0}; unlike in
                    // SetUnsigned, a single value is not spread over the channels.
                    for (std::size_t i = 0; i < values.size() && i < initial->second.size(); ++i)
                        values[i] = initial->second[i];
                }
                // The mixer index is part of the key, so two mixers may use the same control id
                // without sharing values.
                m_values[{static_cast<int>(m), control.controlId}] = std::move(values);
            }
        };
        for (const MixerLineModel& destination : mixer.model.destinations)
        {
            fill(destination);
            for (const MixerLineModel& source : destination.sources)
                fill(source);
        }
    }
}

int VirtualMixerService::MixerCount() const
{
    return static_cast<int>(m_scenario.mixers.size());
}

std::optional<int> VirtualMixerService::MixerOfCaptureDevice(int id) const
{
    return MixerListing(m_scenario, id, &VirtualMixer::captureDevices);
}

std::optional<int> VirtualMixerService::MixerOfPlaybackDevice(int id) const
{
    return MixerListing(m_scenario, id, &VirtualMixer::playbackDevices);
}

MixerResult VirtualMixerService::GetListItems(int mixer, std::uint32_t controlId, std::uint32_t items,
                                              std::vector<MixerListItem>& list) const
{
    // Model is asked first because it checks the range of the index used on the next line. A bad
    // index falls through to the base class, which decides the answer.
    if (Model(mixer) != nullptr &&
        m_scenario.mixers[static_cast<std::size_t>(mixer)].unreadableLists.count(controlId))
        return MixerResult::InvalidHandle;
    return MixerModelService::GetListItems(mixer, controlId, items, list);
}

MixerResult VirtualMixerService::GetBooleans(int mixer, std::uint32_t controlId, std::uint32_t items,
                                             std::vector<std::uint32_t>& values) const
{
    std::optional<ControlPlace> place = Place(mixer, controlId);
    // Place gives nullopt both for a bad mixer index and for an unknown control id; asking Model
    // again tells the two errors apart.
    if (!place)
        return Model(mixer) == nullptr ? MixerResult::BadDeviceId : MixerResult::InvalidControl;
    // Comes before the parameter checks, so a control marked unreadable gives InvalidHandle
    // whatever its type or the item count asked for.
    if (m_scenario.mixers[static_cast<std::size_t>(mixer)].unreadableControls.count(controlId))
        return MixerResult::InvalidHandle;
    if (IsFader(place->control->type) || items != place->control->items)
        return MixerResult::InvalidParam;
    platform::MutexLock lock(m_mutex);
    const std::vector<std::uint32_t>& stored = m_values.at({mixer, controlId});
    // A control with items 0 still stores one value, hence the minimum of 1: items 0 copies one
    // value, items 4 copies four.
    values.assign(stored.begin(),
                  stored.begin() + static_cast<std::ptrdiff_t>(std::max<std::uint32_t>(items, 1)));
    return MixerResult::NoError;
}

MixerResult VirtualMixerService::SetUnsigned(int mixer, std::uint32_t controlId,
                                             const std::vector<std::uint32_t>& channelValues)
{
    std::optional<ControlPlace> place = Place(mixer, controlId);
    if (!place)
        return Model(mixer) == nullptr ? MixerResult::BadDeviceId : MixerResult::InvalidControl;
    // A list shorter than the line's channel count is accepted; an empty or longer one is refused
    // before anything is stored or logged.
    if (!IsFader(place->control->type) || channelValues.empty() ||
        channelValues.size() > place->line->channels)
        return MixerResult::InvalidParam;
    platform::MutexLock lock(m_mutex);
    std::vector<std::uint32_t>& stored = m_values.at({mixer, controlId});
    // One value sets every channel, while a longer list that is still too short leaves the
    // remaining channels as they were. With {10, 20, 30} stored, {5} gives {5, 5, 5} and {5, 6}
    // gives {5, 6, 30}.
    for (std::size_t c = 0; c < stored.size(); ++c)
        stored[c] = channelValues.size() == 1 ? channelValues[0]
                                              : (c < channelValues.size() ? channelValues[c] : stored[c]);
    // The log keeps the values as the caller passed them, not as spread over the channels.
    m_writes.push_back(VirtualMixerWrite{mixer, controlId, channelValues});
    return MixerResult::NoError;
}

MixerResult VirtualMixerService::GetUnsigned(int mixer, std::uint32_t controlId,
                                             std::vector<std::uint32_t>& channelValues) const
{
    std::optional<ControlPlace> place = Place(mixer, controlId);
    if (!place)
        return Model(mixer) == nullptr ? MixerResult::BadDeviceId : MixerResult::InvalidControl;
    if (!IsFader(place->control->type))
        return MixerResult::InvalidParam;
    platform::MutexLock lock(m_mutex);
    channelValues = m_values.at({mixer, controlId});
    return MixerResult::NoError;
}

MixerResult VirtualMixerService::SetBooleans(int mixer, std::uint32_t controlId,
                                             const std::vector<std::uint32_t>& itemValues)
{
    std::optional<ControlPlace> place = Place(mixer, controlId);
    if (!place)
        return Model(mixer) == nullptr ? MixerResult::BadDeviceId : MixerResult::InvalidControl;
    // Unlike SetUnsigned this takes no partial list: one value per item, or a single one for a
    // control without items. The stored size thus stays constant, which the copy in GetBooleans
    // depends on.
    if (IsFader(place->control->type) || itemValues.size() != std::max<std::size_t>(place->control->items, 1))
        return MixerResult::InvalidParam;
    platform::MutexLock lock(m_mutex);
    std::vector<std::uint32_t>& stored = m_values.at({mixer, controlId});
    stored = itemValues;
    m_writes.push_back(VirtualMixerWrite{mixer, controlId, itemValues});
    return MixerResult::NoError;
}

std::optional<std::uint32_t> VirtualMixerService::ControlId(int mixer, int destination, int source,
                                                            std::uint32_t type) const
{
    const MixerModel* model = Model(mixer);
    if (model == nullptr || destination < 0 ||
        static_cast<std::size_t>(destination) >= model->destinations.size())
        return std::nullopt;
    const MixerLineModel* line = &model->destinations[static_cast<std::size_t>(destination)];
    // Any negative source, not only -1, selects the destination line itself.
    if (source >= 0)
    {
        if (static_cast<std::size_t>(source) >= line->sources.size())
            return std::nullopt;
        line = &line->sources[static_cast<std::size_t>(source)];
    }
    for (const MixerControlModel& control : line->controls)
    {
        if (control.type == type)
            return control.controlId;
    }
    return std::nullopt;
}

// Returns a copy, so the caller holds nothing guarded by the mutex once the lock is gone. An
// unknown mixer or control gives an empty vector instead of an error.
std::vector<std::uint32_t> VirtualMixerService::Values(int mixer, std::uint32_t controlId) const
{
    platform::MutexLock lock(m_mutex);
    auto found = m_values.find({mixer, controlId});
    return found != m_values.end() ? found->second : std::vector<std::uint32_t>{};
}

std::vector<VirtualMixerWrite> VirtualMixerService::Writes() const
{
    platform::MutexLock lock(m_mutex);
    return m_writes;
}

void VirtualMixerService::ClearWrites()
{
    platform::MutexLock lock(m_mutex);
    m_writes.clear();
}

const MixerModel* VirtualMixerService::Model(int mixer) const
{
    if (mixer < 0 || static_cast<std::size_t>(mixer) >= m_scenario.mixers.size())
        return nullptr;
    return &m_scenario.mixers[static_cast<std::size_t>(mixer)].model;
}

// Looks through a destination's own controls before those of its sources, and the first match
// wins. The pointers returned lead into m_scenario, so they must not outlive the service.
std::optional<VirtualMixerService::ControlPlace> VirtualMixerService::Place(int mixer,
                                                                            std::uint32_t controlId) const
{
    const MixerModel* model = Model(mixer);
    if (model == nullptr)
        return std::nullopt;
    for (const MixerLineModel& destination : model->destinations)
    {
        for (const MixerControlModel& control : destination.controls)
        {
            if (control.controlId == controlId)
                return ControlPlace{&control, &destination};
        }
        for (const MixerLineModel& source : destination.sources)
        {
            for (const MixerControlModel& control : source.controls)
            {
                if (control.controlId == controlId)
                    return ControlPlace{&control, &source};
            }
        }
    }
    return std::nullopt;
}

// An item count takes precedence over type and channels: 4 items on a two-channel line give 4
// values. The result is at least 1, even for a fader on a line with 0 channels, so a stored vector
// is never empty.
std::size_t VirtualMixerService::ValueCount(const ControlPlace& place)
{
    if (place.control->items > 0)
        return place.control->items;
    // Faders keep a value per channel; a switch is one value for the whole line.
    return IsFader(place.control->type) ? std::max<std::uint32_t>(place.line->channels, 1) : 1;
}

} // namespace tesmira::platform
