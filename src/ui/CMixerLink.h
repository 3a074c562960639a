#pragma once
// The mixer controls the main window keeps, as its transport and its volume sliders use them. At
// every transport start the transport has the devices resolved, the record and playback controls
// made and kept, and the levels applied (transport::ITransportMixer); between starts the sliders set
// and read the levels of the controls kept (IMixerLevels).

#include "CRecUtilDlg.h"
#include "transport/ITransportMixer.h"

namespace tesmira::mixer
{
class CMixerControls;
}

namespace tesmira::ui
{

class CMixerLink final : public IMixerLevels, public transport::ITransportMixer
{
public:
    explicit CMixerLink(mixer::CMixerControls& controls) : m_controls(controls) {}

    void ResolveDevices() override;
    [[nodiscard]] bool CreateRecordControls() override;
    void CreatePlaybackControls(const std::string& playbackDevice,
                                platform::TransportState transportState) override;
    void ApplyLevels(std::optional<std::uint32_t> micLevel,
                     std::optional<std::uint32_t> speakerLevel) override;
    std::string DevicesUnavailable() const override;

    // The record control's volume; the configured capture device's own when there is no record
    // control for a device that is there (see CMixerControls::SetRecordLevel).
    void SetMicrophoneLevel(std::uint32_t level) override;
    // The volume of the playback control and of the playback master control, or the configured
    // playback device's own (CMixerControls::SetPlaybackLevel).
    void SetSpeakerLevel(std::uint32_t level) override;
    std::optional<std::uint32_t> MicrophoneLevel() override;
    std::optional<std::uint32_t> SpeakerLevel() override;
    void SetLevelsChangedCallback(std::function<void()> changed) override;
    [[nodiscard]] bool SoundServerGone() const override;

private:
    mixer::CMixerControls& m_controls;
};

} // namespace tesmira::ui
