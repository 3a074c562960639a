#include "PulseMixerService.h"

#include "platform/pulse/PulseMixerMapping.h"

namespace tesmira::platform
{

PulseMixerService::PulseMixerService(const PulseWaveDeviceService& devices) : m_devices(devices) {}

int PulseMixerService::MixerCount() const
{
    // Every listed device has a mixer, whether or not a search has asked for it yet.
    for (int id = 0; id < m_devices.ListedCaptureDevices(); ++id)
        MixerOfCaptureDevice(id);
    for (int id = 0; id < m_devices.ListedPlaybackDevices(); ++id)
        MixerOfPlaybackDevice(id);
    platform::MutexLock lock(m_mutex);
    return static_cast<int>(m_mixers.size());
}

std::optional<int> PulseMixerService::MixerOf(bool capture,
                                              const std::optional<PulseDeviceInfo>& device) const
{
    if (!device)
        return std::nullopt;
    const MixerKey key{capture, device->name};
    platform::MutexLock lock(m_mutex);
    for (std::size_t mixer = 0; mixer < m_mixers.size(); ++mixer)
        if (m_mixers[mixer] == key)
            return static_cast<int>(mixer);
    m_mixers.push_back(key);
    return static_cast<int>(m_mixers.size() - 1);
}

std::optional<int> PulseMixerService::MixerOfCaptureDevice(int id) const
{
    return MixerOf(true, m_devices.CaptureDevice(id));
}

std::optional<int> PulseMixerService::MixerOfPlaybackDevice(int id) const
{
    return MixerOf(false, m_devices.PlaybackDevice(id));
}

std::optional<PulseMixerService::Device> PulseMixerService::DeviceOf(int mixer) const
{
    MixerKey key;
    {
        platform::MutexLock lock(m_mutex);
        if (mixer < 0 || static_cast<std::size_t>(mixer) >= m_mixers.size())
            return std::nullopt;
        key = m_mixers[static_cast<std::size_t>(mixer)];
    }
    // What the connection knows now, kept from the server's events (it never asks the server): a unit
    // that came after the last device search, or came back after an unplug or a restart of the
    // server, has its mixer at once, without waiting for the next search.
    std::optional<PulseDeviceInfo> info = m_devices.Connection().QueryDevice(key.capture, key.name);
    if (!info)
        return std::nullopt;
    return Device{key.capture, std::move(*info)};
}

const MixerModel* PulseMixerService::Model(int mixer) const
{
    const std::optional<Device> device = DeviceOf(mixer);
    if (!device)
        return nullptr;
    platform::MutexLock lock(m_mutex);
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
    values.assign(1, device->info.muted ? 1 : 0);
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
    const PulseDeviceInfo& now = device->info;
    if (now.volume.empty())
        return MixerResult::InvalidHandle;
    const std::vector<std::uint32_t> volumes = PulseChannelVolumes(now.volume, channelValues);
    // A level the device already has is not set again: a volume change makes the server rewind the
    // sink, and what its monitor delivers (a loopback, a virtual speakerphone) comes seconds late.
    if (volumes == now.volume)
        return MixerResult::NoError;
    return m_devices.Connection().SetVolume(device->capture, now.name, volumes) ? MixerResult::NoError
                                                                                : MixerResult::InvalidHandle;
}

MixerResult PulseMixerService::GetUnsigned(int mixer, std::uint32_t controlId,
                                           std::vector<std::uint32_t>& channelValues) const
{
    const std::optional<Device> device = DeviceOf(mixer);
    if (!device)
        return MixerResult::BadDeviceId;
    if (controlId != kPulseVolumeControlId)
        return MixerResult::InvalidControl;
    if (device->info.volume.empty())
        return MixerResult::InvalidHandle;
    channelValues.clear();
    for (std::uint32_t volume : device->info.volume)
        channelValues.push_back(LevelFromPulseVolume(volume));
    return MixerResult::NoError;
}

void PulseMixerService::SetLevelsChangedCallback(std::function<void()> changed)
{
    m_devices.Connection().SetLevelsChangedCallback(std::move(changed));
}

MixerResult PulseMixerService::SetBooleans(int mixer, std::uint32_t controlId,
                                           const std::vector<std::uint32_t>& itemValues)
{
    const std::optional<Device> device = DeviceOf(mixer);
    if (!device)
        return MixerResult::BadDeviceId;
    if (controlId != kPulseMuteControlId)
        return MixerResult::InvalidControl;
    // One value covers the whole device, as the server has no mute per channel; any nonzero value
    // mutes.
    if (itemValues.size() != 1)
        return MixerResult::InvalidParam;
    // As for the volume, a device already so is left alone.
    if (device->info.muted == (itemValues[0] != 0))
        return MixerResult::NoError;
    return m_devices.Connection().SetMute(device->capture, device->info.name, itemValues[0] != 0)
               ? MixerResult::NoError
               : MixerResult::InvalidHandle;
}

} // namespace tesmira::platform
