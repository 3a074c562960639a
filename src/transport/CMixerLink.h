#pragma once
// The transport's view of the mixer: the window's kept controls and their set-up at every start.

#include "mixer/CMixerControls.h"
#include "transport/ITransportMixer.h"

namespace tesmira::transport
{

class CMixerLink final : public ITransportMixer
{
public:
    explicit CMixerLink(mixer::CMixerControls& controls) : m_controls(controls) {}

    void ResolveDevices() override;
    bool CreateRecordControls() override;
    void CreatePlaybackControls(const std::string& playbackDevice, int transportState) override;
    void ApplyLevels(std::optional<std::uint32_t> micLevel, std::optional<std::uint32_t> speakerLevel) override;
    std::string DevicesUnavailable() const override { return m_controls.DevicesUnavailable(); }

private:
    mixer::CMixerControls& m_controls;
};

} // namespace tesmira::transport
