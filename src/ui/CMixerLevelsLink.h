#pragma once
// The volume sliders' levels applied to the mixer controls the window keeps (those the last
// transport start made).

#include "CRecUtilDlg.h"

namespace tesmira::mixer
{
class CMixerControls;
}

namespace tesmira::ui
{

class CMixerLevelsLink final : public IMixerLevels
{
public:
    explicit CMixerLevelsLink(mixer::CMixerControls& controls) : m_controls(controls) {}

    // The record control's volume, when there is one.
    void SetMicrophoneLevel(std::uint32_t level) override;
    // The volume of the playback control and of the playback master control, each when there is one.
    void SetSpeakerLevel(std::uint32_t level) override;
    std::optional<std::uint32_t> MicrophoneLevel() override;
    std::optional<std::uint32_t> SpeakerLevel() override;
    void SetLevelsChangedCallback(std::function<void()> changed) override;

private:
    mixer::CMixerControls& m_controls;
};

} // namespace tesmira::ui
