#pragma once
// A capture device that goes away for a moment: a card whose profile or port changes, a USB reset,
// a sound server that makes the device's node anew. It is gone from the device list and back under
// the same name within a second or two. The recording waits a patience for a device of that name
// (and, recording the far end too, a playback device of the loudspeaker's name), opens it again and
// goes on; the time it was away becomes silence of its true length, so the recording's time line
// and the wall clock agree, and the user is told at Stop. A device still away after the patience
// ends the recording as any lost device does.
//
// The patience, five seconds: a USB reset with the kernel's re-enumeration and the sound server
// making the card and its profile again takes one to three seconds, a profile or port change and a
// re-made node well under one; a unit truly pulled out is said within five seconds, not much later
// than a local device that falls silent (three).

#include "audio/CWaveInDevice.h"
#include "platform/IWaveDeviceHandle.h"
#include "platform/IWaveDeviceService.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace tesmira::audio
{

using CaptureClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kDeviceReturnPatience{5000};
// How often the device lists are looked at while waiting (they are kept by the backend: no server is
// asked), which is also how late a device that came back is noticed at most.
inline constexpr std::chrono::milliseconds kDeviceReturnPoll{50};
// The most sound a device may have had on its way when it went (a server's fragment, a period):
// where the device's sound ended is taken from the frames it delivered since it started, never
// earlier than this before the loss was seen, so a long recording's drift between the device's clock
// and ours never counts as time away.
inline constexpr std::chrono::milliseconds kSoundInFlightBound{500};

// Losses a device can come back from: the device itself went away. A sound server that died, or
// stopped answering, is no short absence.
[[nodiscard]] bool MayComeBack(platform::DeviceLoss loss);

// When the sound of a device that went away ended: `framesSinceStart` frames after it started at
// `startedAt`, at `rate` frames per second, within [lossSeenAt - kSoundInFlightBound, lossSeenAt].
CaptureClock::time_point SoundEndedAt(CaptureClock::time_point startedAt, std::uint64_t framesSinceStart,
                                      std::uint32_t rate, CaptureClock::time_point lossSeenAt);
// `duration` in frames at `rate`, to the nearest frame (0 for a negative duration).
std::uint64_t FramesIn(CaptureClock::duration duration, std::uint32_t rate);

// The first capture (playback) device of that product name, or -1, from the service's lists now.
int FindCaptureDevice(const platform::IWaveDeviceService& devices, const std::string& name);
int FindPlaybackDevice(const platform::IWaveDeviceService& devices, const std::string& name);

struct DeviceReturnWait
{
    // What the thread asks while it waits: whether the run goes on, whether the transport records.
    std::function<bool()> running;
    std::function<bool()> recording;
    std::string deviceName;
    std::string farEndName; // empty: no far end
    CaptureClock::time_point deadline;
    // Where the lost device's sound ended while recording; unset when it went during a pause.
    bool wasRecording = false;
    CaptureClock::time_point soundEndedAt;
};

struct DeviceReturnResult
{
    bool back = false;    // the device is open again with every block queued
    bool started = false; // and started, as the transport records
    CaptureClock::time_point startedAt{};
    // Recording time (pauses left out) from the lost sound's end until the device was back and
    // started, the run stopped, or the patience ran out.
    CaptureClock::duration away{};
};

// Waits, on `device` (closed) and its service, until a device of the names is listed and opens again,
// the run flag is cleared or the deadline passes. The device's completion event wakes the wait (a
// Stop, a change of the transport state).
DeviceReturnResult WaitForDeviceReturn(CWaveInDevice& device, const platform::IWaveDeviceService& devices,
                                       const DeviceReturnWait& wait);

} // namespace tesmira::audio
