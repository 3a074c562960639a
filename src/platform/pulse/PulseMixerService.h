#pragma once
// The sound server's mixers: one per wave device, each the device's own volume and mute on the server
// in the line model (PulseMixerMapping). A mixer's number stands for the server's name of its device,
// given when a device search first asks for the device's mixer and never given to another device
// while the program runs: the wave-device lists are read again at every search, and a unit plugged in
// between two reads must not move a slider onto another device. A mixer stands for its device
// whenever the device is there: it answers nothing while the device is gone, and is the device's again
// when the unit comes back (plugged in again, or the server restarted) under the same name. Values are
// read from what the connection knows of the device (kept current from the server's events) and
// written without waiting for the server's answer.

#include "platform/MixerModelService.h"
#include "platform/ThreadSafety.h"
#include "platform/pulse/PulseWaveDeviceService.h"

#include <map>
#include <string>
#include <vector>

namespace tesmira::platform
{

class PulseMixerService final : public MixerModelService
{
public:
    explicit PulseMixerService(const PulseWaveDeviceService& devices);

    int MixerCount() const override;
    std::optional<int> MixerOfCaptureDevice(int id) const override;
    std::optional<int> MixerOfPlaybackDevice(int id) const override;
    [[nodiscard]] MixerResult GetBooleans(int mixer, std::uint32_t controlId, std::uint32_t items,
                                          std::vector<std::uint32_t>& values) const override;
    [[nodiscard]] MixerResult SetUnsigned(int mixer, std::uint32_t controlId,
                                          const std::vector<std::uint32_t>& channelValues) override;
    [[nodiscard]] MixerResult SetBooleans(int mixer, std::uint32_t controlId,
                                          const std::vector<std::uint32_t>& itemValues) override;
    [[nodiscard]] MixerResult GetUnsigned(int mixer, std::uint32_t controlId,
                                          std::vector<std::uint32_t>& channelValues) const override;
    // The server's change events of its sources and sinks (volume, mute).
    void SetLevelsChangedCallback(std::function<void()> changed) override;

protected:
    const MixerModel* Model(int mixer) const override;

private:
    struct Device
    {
        bool capture = false;
        PulseDeviceInfo info;
    };
    struct MixerKey
    {
        bool capture = false;
        std::string name; // the server's name of the source or sink
        auto operator<=>(const MixerKey&) const = default;
    };
    std::optional<int> MixerOf(bool capture, const std::optional<PulseDeviceInfo>& device) const;
    // The device as the server has it now; nullopt when the mixer is unknown or its device is gone.
    std::optional<Device> DeviceOf(int mixer) const;

    const PulseWaveDeviceService& m_devices;
    mutable platform::Mutex m_mutex;
    mutable std::vector<MixerKey> m_mixers GUARDED_BY(m_mutex); // mixer number -> device
    mutable std::map<int, MixerModel>
        m_models GUARDED_BY(m_mutex); // kept so the pointers Model gives stay valid
};

} // namespace tesmira::platform
