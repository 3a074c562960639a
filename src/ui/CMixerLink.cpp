/*
 * Forwards the window's slider calls and the transport's start-up calls to one shared
 * CMixerControls, held by reference, so that object must outlive the link and both callers act on
 * the same controls.
 */
#include "CMixerLink.h"

#include "mixer/CMixerControls.h"

namespace tesmira::ui
{

void CMixerLink::ResolveDevices()
{
    m_controls.ResolveKnownDevices();
}

bool CMixerLink::CreateRecordControls()
{
    // The window keeps what the set-up made, replacing (and so destroying) the control it held.
    m_controls.SetRecordControl(m_controls.CreateRecordControls());
    // Asks for the control now kept, since the made one was handed over above; false means none
    // was made, and by then the previous control has already been replaced.
    return m_controls.RecordControl() != nullptr;
}

void CMixerLink::CreatePlaybackControls(const std::string& playbackDevice,
                                        platform::TransportState transportState)
{
    // The argument is evaluated first, so the new control is made before the kept one is replaced;
    // unlike recording, no result is returned.
    m_controls.SetPlaybackControl(m_controls.CreatePlaybackControls(playbackDevice, transportState));
}

void CMixerLink::ApplyLevels(std::optional<std::uint32_t> micLevel, std::optional<std::uint32_t> speakerLevel)
{
    // An empty level is passed on as empty, distinct from a level of 0.
    m_controls.ApplyLevels(micLevel, speakerLevel);
}

std::string CMixerLink::DevicesUnavailable() const
{
    return m_controls.DevicesUnavailable();
}

void CMixerLink::SetMicrophoneLevel(std::uint32_t level)
{
    m_controls.SetRecordLevel(level);
}

void CMixerLink::SetSpeakerLevel(std::uint32_t level)
{
    m_controls.SetPlaybackLevel(level);
}

std::optional<std::uint32_t> CMixerLink::MicrophoneLevel()
{
    return m_controls.CurrentRecordLevel();
}

std::optional<std::uint32_t> CMixerLink::SpeakerLevel()
{
    return m_controls.CurrentPlaybackLevel();
}

void CMixerLink::SetLevelsChangedCallback(std::function<void()> changed)
{
    m_controls.SetLevelsChangedCallback(std::move(changed));
}

bool CMixerLink::SoundServerGone() const
{
    return m_controls.SoundServerGone();
}

} // namespace tesmira::ui
