#pragma once
// The texts that tell the user why a recording or a playback ended on its own: the device went away,
// the sound server died or stopped answering, the device fell silent, or the disk could not keep up.

#include "platform/IWaveDeviceHandle.h"

#include <cstdint>
#include <string>

namespace tesmira::audio
{

// A recording whose device was lost (`loss` not None) or delivered nothing for `patienceMs`. A
// device that never delivered a single block was in truth never opened: "Unable to open the
// microphone".
std::string CaptureEndText(platform::DeviceLoss loss, int patienceMs, bool anyBlockTaken);
// A playback whose device was lost before the end of the file.
std::string PlaybackLossText(platform::DeviceLoss loss);
// A recording that went on across `gaps` (frames at `rate`) in which its device was away or
// suspended, recording the far end too or not.
std::string DeviceAwayText(const platform::SilencedStretches& gaps, std::uint32_t rate, bool farEnd);
// `lostBytes` of sound at `bytesPerSecond` that the disk could not take, for `file`.
std::string SoundLostText(std::uint64_t lostBytes, std::uint32_t bytesPerSecond, const std::string& file);

} // namespace tesmira::audio
