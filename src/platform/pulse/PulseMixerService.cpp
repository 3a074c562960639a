#include "PulseMixerService.h"

#include "platform/pulse/PulseMixerMapping.h"

namespace tesmira::platform
{

PulseMixerService::PulseMixerService(const PulseWaveDeviceService& devices) : m_devices(devices) {}

int PulseMixerService::MixerCount() const
{
    return m_devices.ListedCaptureDevices() + m_devices.ListedPlaybackDevices();
}

std::optional<int> PulseMixerService::MixerOfCaptureDevice(int id) const
{
    if (id < 0 || id >= m_devices.ListedCaptureDevices())
        return std::nullopt;
    return id;
}

std::optional<int> PulseMixerService::MixerOfPlaybackDevice(int id) const
{
    if (id < 0 || id >= m_devices.ListedPlaybackDevices())
        return std::nullopt;
    return m_devices.ListedCaptureDevices() + id;
}

std::optional<PulseMixerService::Device> PulseMixerService::DeviceOf(int mixer) const
{
    const int captureDevices = m_devices.ListedCaptureDevices();
    std::optional<PulseDeviceInfo> info =
        mixer < captureDevices ? m_devices.CaptureDevice(mixer) : m_devices.PlaybackDevice(mixer - captureDevices);
    if (!info)
        return std::nullopt;
    return Device{mixer < captureDevices, std::move(*info)};
}

const MixerModel* PulseMixerService::Model(int mixer) const
{
    const std::optional<Device> device = DeviceOf(mixer);
    if (!device)
        return nullptr;
    std::lock_guard lock(m_mutex);
    MixerModel& model = m_models[mixer];
    model = MapPulseDevice(device->capture, device->info);
    return &model;
}

MixerResult PulseMixerService::GetBooleans(int mixer, std::uint32_t controlId, std::uint32_t items,
                                           std::vector<std::uint32_t>& values) const
{
    const std::optional<Device> device = DeviceOf(mixer);
    if (!device)
        return MixerResult::BadDeviceId;
    if (controlId != kPulseMuteControlId)
        return MixerResult::InvalidControl;
    if (items != 0)
        return MixerResult::InvalidParam;
    const std::optional<PulseDeviceInfo> now = m_devices.Connection().QueryDevice(device->capture, device->info.name);
    if (!now)
        return MixerResult::InvalidHandle;
    values.assign(1, now->muted ? 1 : 0);
    return MixerResult::NoError;
}

MixerResult PulseMixerService::SetUnsigned(int mixer, std::uint32_t controlId,
                                           const std::vector<std::uint32_t>& channelValues)
{
    const std::optional<Device> device = DeviceOf(mixer);
    if (!device)
        return MixerResult::BadDeviceId;
    if (controlId != kPulseVolumeControlId)
        return MixerResult::InvalidControl;
    if (channelValues.empty())
        return MixerResult::InvalidParam;
    PulseConnection& connection = m_devices.Connection();
    const std::optional<PulseDeviceInfo> now = connection.QueryDevice(device->capture, device->info.name);
    if (!now || now->volume.empty())
        return MixerResult::InvalidHandle;
    return connection.SetVolume(device->capture, now->name, PulseChannelVolumes(now->volume, channelValues))
               ? MixerResult::NoError
               : MixerResult::InvalidHandle;
}

MixerResult PulseMixerService::SetBooleans(int mixer, std::uint32_t controlId,
                                           const std::vector<std::uint32_t>& itemValues)
{
    const std::optional<Device> device = DeviceOf(mixer);
    if (!device)
        return MixerResult::BadDeviceId;
    if (controlId != kPulseMuteControlId)
        return MixerResult::InvalidControl;
    if (itemValues.size() != 1)
        return MixerResult::InvalidParam;
    return m_devices.Connection().SetMute(device->capture, device->info.name, itemValues[0] != 0)
               ? MixerResult::NoError
               : MixerResult::InvalidHandle;
}

} // namespace tesmira::platform
