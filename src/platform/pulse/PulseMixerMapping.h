#pragma once
// The mixer of a sound-server device in the mixer line model, and the level arithmetic (see
// docs/pulse-backend.md, "Levels"). Every source and sink is a mixer of its own with one destination
// line whose volume and mute are the device's own on the server: a source gives a wave-input destination
// (the record control), a sink a speaker destination (the playback master). Pure: no libpulse here.

#include "platform/MixerModel.h"
#include "platform/pulse/PulseDeviceNaming.h"

#include <cstdint>
#include <vector>

namespace tesmira::platform
{

// The server's 100 % (PA_VOLUME_NORM); the model's full level 65535 maps onto it, never above.
inline constexpr std::uint32_t kPulseVolumeNorm = 0x10000;

inline constexpr std::uint32_t kPulseVolumeControlId = 1;
inline constexpr std::uint32_t kPulseMuteControlId = 2;

// The model of `device`'s mixer: a capture device (source) or a playback device (sink).
MixerModel MapPulseDevice(bool capture, const PulseDeviceInfo& device);

// A level 0..65535 as a server volume 0..kPulseVolumeNorm, linear, rounded to nearest; above 65535
// is full.
std::uint32_t PulseVolumeFromLevel(std::uint32_t level);
// A server volume as a level 0..65535; anything at or above 100 % reads as 65535.
std::uint32_t LevelFromPulseVolume(std::uint32_t volume);

// The per-channel volumes a fader write gives a device that now has `current`: one level sets every
// channel; several set the channels in order and the channels beyond them keep their volume.
std::vector<std::uint32_t> PulseChannelVolumes(const std::vector<std::uint32_t>& current,
                                               const std::vector<std::uint32_t>& levels);

} // namespace tesmira::platform
