/*
 * Builds a mixer model from a device description and converts fader levels to server volumes and
 * back. PulseChannelVolumes passes the levels of a write through PulseVolumeFromLevel;
 * LevelFromPulseVolume is the way back for a read. Nothing here keeps state.
 */
#include "PulseMixerMapping.h"

#include <algorithm>

namespace tesmira::platform
{

MixerModel MapPulseDevice(bool capture, const PulseDeviceInfo& device)
{
    MixerModel model;
    model.name = PulseProductName(device);
    MixerLineModel line;
    line.componentType = capture ? kComponentDstWaveIn : kComponentDstSpeakers;
    line.lineId = MixerDestinationLineId(0);
    // A device that reports zero channels still gets a line with one.
    line.channels = std::max<std::uint32_t>(device.channels, 1);
    line.name = capture ? "Capture" : "Master";
    line.controls.push_back(MixerControlModel{kPulseVolumeControlId, kControlTypeVolume, 0, 0, {}});
    line.controls.push_back(MixerControlModel{kPulseMuteControlId, kControlTypeMute, 0, 0, {}});
    model.destinations.push_back(std::move(line));
    return model;
}

std::uint32_t PulseVolumeFromLevel(std::uint32_t level)
{
    if (level >= kMixerFaderMax)
        return kPulseVolumeNorm;
    // Half the divisor is added so that the division rounds: 32768 gives 2147516415 / 65535 =
    // 32769, which LevelFromPulseVolume turns back into 32768.
    return static_cast<std::uint32_t>((std::uint64_t{level} * kPulseVolumeNorm + kMixerFaderMax / 2) /
                                      kMixerFaderMax);
}

std::uint32_t LevelFromPulseVolume(std::uint32_t volume)
{
    if (volume >= kPulseVolumeNorm)
        return kMixerFaderMax;
    return static_cast<std::uint32_t>((std::uint64_t{volume} * kMixerFaderMax + kPulseVolumeNorm / 2) /
                                      kPulseVolumeNorm);
}

std::vector<std::uint32_t> PulseChannelVolumes(const std::vector<std::uint32_t>& current,
                                               const std::vector<std::uint32_t>& levels)
{
    std::vector<std::uint32_t> volumes = current;
    if (levels.empty())
        return volumes;
    // Runs over the device's channels, so surplus levels are ignored: {100, 200, 300} with levels
    // {65535, 0} gives {65536, 0, 300}.
    for (std::size_t c = 0; c < volumes.size(); ++c)
    {
        if (levels.size() == 1)
            volumes[c] = PulseVolumeFromLevel(levels[0]);
        else if (c < levels.size())
            volumes[c] = PulseVolumeFromLevel(levels[c]);
    }
    return volumes;
}

} // namespace tesmira::platform
