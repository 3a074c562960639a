#include "CAudioCtrl.h"

#include "platform/DebugOutput.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tesmira::mixer
{
using platform::MixerControlInfo;
using platform::MixerLineInfo;
using platform::MixerResult;

namespace
{
// A level or switch the mixer refused stays as it was; the window has nothing to show for it, but the
// diagnostic channel says so (a device gone between two writes, a control become read-only).
void NoteRefusedWrite(MixerResult result, const char* what)
{
    if (result != MixerResult::NoError)
        platform::OutputDebugText(std::string("mixer: the ") + what + " write was refused (" +
                                  std::to_string(static_cast<std::uint32_t>(result)) + ")\n");
}
} // namespace

CAudioCtrl::CAudioCtrl(platform::IMixerService& mixers) : m_mixers(mixers) {}

// Counts on a freshly built object: the searches write a member only when they find something, so
// the initial values stand for "not found".
bool CAudioCtrl::Open(int mixer, int destination, int source)
{
    m_nMixer = mixer;
    m_nDestination = destination;
    m_nSource = source;

    MixerLineInfo line;
    const MixerResult result = source == -1 ? m_mixers.GetDestinationInfo(mixer, destination, line)
                                            : m_mixers.GetSourceInfo(mixer, destination, source, line);
    // A line without controls ends the search here, before its channel count and identifier are
    // stored.
    if (result != MixerResult::NoError || line.controls == 0)
        return false;
    m_nChannels = line.channels;
    m_dwLineID = line.lineId;

    // The fader search has to run before FindSwitch, which reads m_dwVolumeID at its end to choose
    // a kind for a line that has a fader but no usable switch.
    const bool hasVolume = FindVolume();
    FindSwitch();
    return hasVolume || m_nSwitchKind != kSwitchNone;
}

bool CAudioCtrl::FindVolume()
{
    return FindFader(platform::kControlTypeVolume, m_dwVolumeID);
}

bool CAudioCtrl::FindTreble()
{
    return FindFader(platform::kControlTypeTreble, m_dwTrebleID);
}

bool CAudioCtrl::FindBass()
{
    return FindFader(platform::kControlTypeBass, m_dwBassID);
}

// Writes `id` only on success, so a missing or disabled fader leaves the caller's member at
// kNoControl.
bool CAudioCtrl::FindFader(std::uint32_t type, std::uint32_t& id)
{
    MixerControlInfo control;
    if (m_mixers.GetLineControl(m_nMixer, m_dwLineID, type, control) != MixerResult::NoError)
        return false;
    if ((control.flags & platform::kControlFlagDisabled) != 0)
        return false;
    id = control.controlId;
    return true;
}

void CAudioCtrl::FindSwitch()
{
    MixerControlInfo control;
    // A list on the line itself only tells how many items a switch of the line has.
    if (m_mixers.GetLineControl(m_nMixer, m_dwLineID, platform::kControlTypeMixer, control) ==
        MixerResult::NoError)
    {
        m_nItems = control.items;
    }
    else if (m_mixers.GetLineControl(m_nMixer, m_dwLineID, platform::kControlTypeMux, control) ==
             MixerResult::NoError)
    {
        m_bSingleSelect = true;
        m_nItems = control.items;
    }
    else
    {
        (void)FindItemInDestinationList(); // not on a list: the mute, if any, stays its switch
    }

    if (m_nSwitchKind == kSwitchNone)
    {
        if (m_mixers.GetLineControl(m_nMixer, m_dwLineID, platform::kControlTypeMute, control) ==
            MixerResult::NoError)
        {
            m_dwSwitchID = control.controlId;
            m_nSwitchKind = m_nSource == -1 ? kSwitchDestination : kSwitchSource;
            m_nItems = control.items;
            m_dwSwitchFlags = control.flags;
        }
        else if (m_mixers.GetLineControl(m_nMixer, m_dwLineID, platform::kControlTypeSingleSelect, control) ==
                 MixerResult::NoError)
        {
            m_dwSwitchID = control.controlId;
            m_nSwitchKind = kSwitchListItem;
            m_nItems = control.items;
            m_dwSwitchFlags = control.flags;
        }
    }

    // A disabled switch counts as none, though SetSwitch still writes to it.
    if ((m_dwSwitchFlags & platform::kControlFlagDisabled) != 0)
        m_nSwitchKind = kSwitchNone;
    if (m_nSwitchKind == kSwitchNone && m_dwVolumeID != kNoControl)
        m_nSwitchKind = m_nSource == -1 ? kSwitchDestination : kSwitchSource;
}

// Members are written only on a match, so any failure leaves the switch fields as they were and
// FindSwitch goes on to the mute switch.
bool CAudioCtrl::FindItemInDestinationList()
{
    MixerLineInfo destination;
    if (m_mixers.GetDestinationInfo(m_nMixer, m_nDestination, destination) != MixerResult::NoError)
        return false;

    MixerControlInfo list;
    bool singleSelect = false;
    if (m_mixers.GetLineControl(m_nMixer, destination.lineId, platform::kControlTypeMixer, list) !=
        MixerResult::NoError)
    {
        if (m_mixers.GetLineControl(m_nMixer, destination.lineId, platform::kControlTypeMux, list) !=
            MixerResult::NoError)
            return false;
        singleSelect = true;
    }

    std::vector<platform::MixerListItem> items;
    if (m_mixers.GetListItems(m_nMixer, list.controlId, list.items, items) != MixerResult::NoError)
        return false;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].lineId == m_dwLineID)
        {
            m_nItem = static_cast<std::uint32_t>(i);
            m_nItems = list.items;
            m_dwSwitchID = list.controlId;
            m_dwSwitchFlags = list.flags;
            m_bSingleSelect = singleSelect;
            m_nSwitchKind = kSwitchListItem;
            return true;
        }
    }
    return false;
}

void CAudioCtrl::SetVolume(std::uint32_t value)
{
    WriteFader(m_dwVolumeID, value);
}

std::optional<std::uint32_t> CAudioCtrl::GetVolume() const
{
    if (m_dwVolumeID == kNoControl)
        return std::nullopt;
    std::vector<std::uint32_t> values;
    if (m_mixers.GetUnsigned(m_nMixer, m_dwVolumeID, values) != platform::MixerResult::NoError ||
        values.empty())
        return std::nullopt;
    return *std::max_element(values.begin(), values.end());
}

void CAudioCtrl::SetTreble(std::uint32_t value)
{
    WriteFader(m_dwTrebleID, value);
}

void CAudioCtrl::SetBass(std::uint32_t value)
{
    WriteFader(m_dwBassID, value);
}

void CAudioCtrl::WriteFader(std::uint32_t id, std::uint32_t value)
{
    if (id == kNoControl)
        return;
    const std::vector<std::uint32_t> values(m_nChannels, value);
    NoteRefusedWrite(m_mixers.SetUnsigned(m_nMixer, id, values), "fader");
}

void CAudioCtrl::SetVolumeLR(std::uint32_t left, std::uint32_t right)
{
    if (m_dwVolumeID == kNoControl)
        return;
    // First channel left, second right; further channels (centre, rear ...) take the mean of the two,
    // so the equal values the program passes reach every channel.
    std::vector<std::uint32_t> values(m_nChannels, (left + right) / 2);
    if (!values.empty())
        values[0] = left;
    if (values.size() > 1)
        values[1] = right;
    NoteRefusedWrite(m_mixers.SetUnsigned(m_nMixer, m_dwVolumeID, values), "volume");
}

void CAudioCtrl::SetSwitch(std::uint32_t value, bool asMute)
{
    if (m_dwSwitchID == kNoControl)
        return;

    std::uint32_t v = value;
    // Muting a list item means deselecting it.
    if (asMute && m_nSwitchKind == kSwitchListItem)
        v = value == 0 ? 1 : 0;

    const std::uint32_t count = m_nItems == 0 ? 1 : m_nItems;
    std::vector<std::uint32_t> table(count, 0);
    if (!m_bSingleSelect)
    {
        // Only this line's item may change: the others keep their current state. When that state
        // cannot be read, writing would clear the other items, so nothing is written.
        std::vector<std::uint32_t> current;
        const bool read =
            m_mixers.GetBooleans(m_nMixer, m_dwSwitchID, m_nItems, current) == MixerResult::NoError &&
            current.size() == count;
        if (read)
            table = current;
        else if (count > 1)
            return;
    }
    if (m_nItem < table.size())
        table[m_nItem] = v;
    NoteRefusedWrite(m_mixers.SetBooleans(m_nMixer, m_dwSwitchID, table), "switch");
}

} // namespace tesmira::mixer
