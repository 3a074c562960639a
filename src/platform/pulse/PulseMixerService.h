#pragma once
// The sound server's mixers: one per wave device, the capture devices' first (mixer i is capture
// device i), then the playback devices' (mixer capture count + j is playback device j), each the
// device's own volume and mute on the server in the line model (PulseMixerMapping). The numbering
// follows the wave-device lists last read, so a device search and its mixer search agree.
// Values are read from and written to the server at the time of the call.

#include "platform/MixerModelService.h"
#include "platform/pulse/PulseWaveDeviceService.h"

#include <map>

namespace tesmira::platform
{

class PulseMixerService final : public MixerModelService
{
public:
    explicit PulseMixerService(const PulseWaveDeviceService& devices);

    int MixerCount() const override;
    std::optional<int> MixerOfCaptureDevice(int id) const override;
    std::optional<int> MixerOfPlaybackDevice(int id) const override;
    MixerResult GetBooleans(int mixer, std::uint32_t controlId, std::uint32_t items,
                            std::vector<std::uint32_t>& values) const override;
    MixerResult SetUnsigned(int mixer, std::uint32_t controlId,
                            const std::vector<std::uint32_t>& channelValues) override;
    MixerResult SetBooleans(int mixer, std::uint32_t controlId,
                            const std::vector<std::uint32_t>& itemValues) override;

protected:
    const MixerModel* Model(int mixer) const override;

private:
    struct Device
    {
        bool capture = false;
        PulseDeviceInfo info;
    };
    std::optional<Device> DeviceOf(int mixer) const;

    const PulseWaveDeviceService& m_devices;
    mutable std::mutex m_mutex;
    mutable std::map<int, MixerModel> m_models; // kept so the pointers Model gives stay valid
};

} // namespace tesmira::platform
