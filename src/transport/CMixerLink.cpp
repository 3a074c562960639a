#include "CMixerLink.h"

namespace tesmira::transport
{

void CMixerLink::ResolveDevices()
{
    m_controls.ResolveKnownDevices();
}

bool CMixerLink::CreateRecordControls()
{
    // The window keeps what the set-up made, replacing (and so destroying) the control it held.
    m_controls.SetRecordControl(m_controls.CreateRecordControls());
    return m_controls.RecordControl() != nullptr;
}

void CMixerLink::CreatePlaybackControls(const std::string& playbackDevice, int transportState)
{
    m_controls.SetPlaybackControl(m_controls.CreatePlaybackControls(playbackDevice, transportState));
}

void CMixerLink::ApplyLevels(std::optional<std::uint32_t> micLevel, std::optional<std::uint32_t> speakerLevel)
{
    m_controls.ApplyLevels(micLevel, speakerLevel);
}

} // namespace tesmira::transport
