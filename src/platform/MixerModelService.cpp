/*
 * Answers structural queries by walking the in-memory MixerModel that Model() returns for a mixer
 * number. Each query resolves the mixer first, then the line or control, and writes its output
 * argument only after every check has passed, so a refused call leaves the caller's value as it
 * was. Destinations and sources are asked for by position, controls by the lineId and list items
 * by the controlId that earlier answers gave out.
 */
#include "MixerModelService.h"

namespace tesmira::platform
{

MixerResult MixerModelService::GetDestinationCount(int mixer, std::uint32_t& count) const
{
    const MixerModel* model = Model(mixer);
    if (model == nullptr)
        return MixerResult::BadDeviceId;
    // Only this query looks at capabilitiesError; lines and controls of such a mixer can still be
    // read.
    if (model->capabilitiesError != MixerResult::NoError)
        return model->capabilitiesError;
    count = static_cast<std::uint32_t>(model->destinations.size());
    return MixerResult::NoError;
}

MixerResult MixerModelService::GetDestinationInfo(int mixer, int destination, MixerLineInfo& info) const
{
    const MixerModel* model = Model(mixer);
    if (model == nullptr)
        return MixerResult::BadDeviceId;
    // With two destinations, 0 and 1 pass, while -1 and 2 give InvalidLine.
    if (destination < 0 || static_cast<std::size_t>(destination) >= model->destinations.size())
        return MixerResult::InvalidLine;
    const MixerLineModel& line = model->destinations[static_cast<std::size_t>(destination)];
    if (line.infoError != MixerResult::NoError)
        return line.infoError;
    FillLineInfo(line, info);
    // Tells the caller the range for GetSourceInfo: sources 0 to connections - 1.
    info.connections = static_cast<std::uint32_t>(line.sources.size());
    return MixerResult::NoError;
}

MixerResult MixerModelService::GetSourceInfo(int mixer, int destination, int source,
                                             MixerLineInfo& info) const
{
    const MixerModel* model = Model(mixer);
    if (model == nullptr)
        return MixerResult::BadDeviceId;
    if (destination < 0 || static_cast<std::size_t>(destination) >= model->destinations.size())
        return MixerResult::InvalidLine;
    // The destination's own infoError is not consulted, so its sources stay readable when it is
    // not.
    const MixerLineModel& owner = model->destinations[static_cast<std::size_t>(destination)];
    if (source < 0 || static_cast<std::size_t>(source) >= owner.sources.size())
        return MixerResult::InvalidLine;
    const MixerLineModel& line = owner.sources[static_cast<std::size_t>(source)];
    if (line.infoError != MixerResult::NoError)
        return line.infoError;
    FillLineInfo(line, info);
    // Set here because FillLineInfo leaves it alone, and info may still hold a destination's
    // count.
    info.connections = 0;
    return MixerResult::NoError;
}

MixerResult MixerModelService::GetLineControl(int mixer, std::uint32_t lineId, std::uint32_t controlType,
                                              MixerControlInfo& control) const
{
    const MixerModel* model = Model(mixer);
    if (model == nullptr)
        return MixerResult::BadDeviceId;
    // The identifier may name a destination or a source: MixerSourceLineId(1, 2), source 2 of
    // destination 1, is 0x00020001. A line's infoError does not block its controls.
    const MixerLineModel* line = FindLine(*model, lineId);
    if (line == nullptr)
        return MixerResult::InvalidLine;
    for (const MixerControlModel& candidate : line->controls)
    {
        // The first control of the type wins; a second one of the same type on the line is not
        // reachable here.
        if (candidate.type == controlType)
        {
            control = MixerControlInfo{candidate.controlId, candidate.type, candidate.flags, candidate.items};
            return MixerResult::NoError;
        }
    }
    return MixerResult::InvalidControl;
}

MixerResult MixerModelService::GetListItems(int mixer, std::uint32_t controlId, std::uint32_t items,
                                            std::vector<MixerListItem>& list) const
{
    const MixerModel* model = Model(mixer);
    if (model == nullptr)
        return MixerResult::BadDeviceId;
    const MixerControlModel* control = FindControl(*model, controlId);
    if (control == nullptr)
        return MixerResult::InvalidControl;
    // The caller must pass exactly the control's item count: for a list of 4, asking for 3 gives
    // InvalidParam. Controls without items, or whose listItems do not match their count, are
    // refused too.
    if (control->items == 0 || items != control->items || control->listItems.size() != control->items)
        return MixerResult::InvalidParam;
    list = control->listItems;
    return MixerResult::NoError;
}

// The result points into the model, so it is valid only while the model's vectors stay unchanged.
const MixerLineModel* MixerModelService::FindLine(const MixerModel& model, std::uint32_t lineId)
{
    for (const MixerLineModel& destination : model.destinations)
    {
        if (destination.lineId == lineId)
            return &destination;
        for (const MixerLineModel& source : destination.sources)
        {
            if (source.lineId == lineId)
                return &source;
        }
    }
    return nullptr;
}

// Searches every line of the mixer, so a controlId must be unique across the whole mixer, not just
// its line; otherwise the first match hides the rest.
const MixerControlModel* MixerModelService::FindControl(const MixerModel& model, std::uint32_t controlId)
{
    auto inLine = [controlId](const MixerLineModel& line) -> const MixerControlModel*
    {
        for (const MixerControlModel& control : line.controls)
        {
            if (control.controlId == controlId)
                return &control;
        }
        return nullptr;
    };
    for (const MixerLineModel& destination : model.destinations)
    {
        if (const MixerControlModel* found = inLine(destination))
            return found;
        for (const MixerLineModel& source : destination.sources)
        {
            if (const MixerControlModel* found = inLine(source))
                return found;
        }
    }
    return nullptr;
}

void MixerModelService::FillLineInfo(const MixerLineModel& line, MixerLineInfo& info)
{
    info.componentType = line.componentType;
    info.lineId = line.lineId;
    info.channels = line.channels;
    info.controls = static_cast<std::uint32_t>(line.controls.size());
    info.name = line.name;
}

} // namespace tesmira::platform
