/*
 * Applies slider levels to whichever mixer controls are held at the moment of the call, and passes
 * level reads and the change callback straight on to their holder.
 */
#include "CMixerLevelsLink.h"

#include "mixer/CMixerControls.h"

namespace tesmira::ui
{

void CMixerLevelsLink::SetMicrophoneLevel(std::uint32_t level)
{
    // With no record control the level is dropped here, not kept for later.
    if (mixer::CAudioCtrl* control = m_controls.RecordControl())
        control->SetVolume(level);
}

void CMixerLevelsLink::SetSpeakerLevel(std::uint32_t level)
{
    for (mixer::CAudioCtrl* control : {m_controls.PlaybackControl(), m_controls.PlaybackMasterControl()})
    {
        if (control != nullptr)
            control->SetVolume(level);
    }
}

std::optional<std::uint32_t> CMixerLevelsLink::MicrophoneLevel()
{
    return m_controls.CurrentRecordLevel();
}

std::optional<std::uint32_t> CMixerLevelsLink::SpeakerLevel()
{
    return m_controls.CurrentPlaybackLevel();
}

void CMixerLevelsLink::SetLevelsChangedCallback(std::function<void()> changed)
{
    m_controls.SetLevelsChangedCallback(std::move(changed));
}

} // namespace tesmira::ui
