#include "DeviceReturn.h"

#include <algorithm>

namespace tesmira::audio
{

bool MayComeBack(platform::DeviceLoss loss)
{
    return loss == platform::DeviceLoss::Removed || loss == platform::DeviceLoss::FarEndRemoved;
}

CaptureClock::time_point SoundEndedAt(CaptureClock::time_point startedAt, std::uint64_t framesSinceStart,
                                      std::uint32_t rate, CaptureClock::time_point lossSeenAt)
{
    const auto delivered =
        rate != 0 ? std::chrono::duration_cast<CaptureClock::duration>(
                        std::chrono::duration<double>(static_cast<double>(framesSinceStart) / rate))
                  : CaptureClock::duration::zero();
    return std::clamp(startedAt + delivered, lossSeenAt - kSoundInFlightBound, lossSeenAt);
}

std::uint64_t FramesIn(CaptureClock::duration duration, std::uint32_t rate)
{
    if (duration <= CaptureClock::duration::zero())
        return 0;
    const double seconds = std::chrono::duration<double>(duration).count();
    return static_cast<std::uint64_t>(seconds * rate + 0.5);
}

int FindCaptureDevice(const platform::IWaveDeviceService& devices, const std::string& name)
{
    const int count = devices.CaptureDeviceCount();
    for (int id = 0; id < count; ++id)
        if (devices.CaptureDeviceName(id) == name)
            return id;
    return -1;
}

int FindPlaybackDevice(const platform::IWaveDeviceService& devices, const std::string& name)
{
    const int count = devices.PlaybackDeviceCount();
    for (int id = 0; id < count; ++id)
        if (devices.PlaybackDeviceName(id) == name)
            return id;
    return -1;
}

DeviceReturnResult WaitForDeviceReturn(CWaveInDevice& device, const platform::IWaveDeviceService& devices,
                                       const DeviceReturnWait& wait)
{
    DeviceReturnResult result;
    // Since when recording time has gone by without a device; not counting while paused.
    bool counting = wait.wasRecording;
    CaptureClock::time_point awaySince = wait.soundEndedAt;
    const auto countUpTo = [&](CaptureClock::time_point now)
    {
        if (counting)
            result.away += std::max(now - awaySince, CaptureClock::duration::zero());
        counting = false;
    };
    for (;;)
    {
        const auto now = CaptureClock::now();
        if (!wait.running())
        {
            countUpTo(now);
            return result;
        }
        const bool recording = wait.recording();
        if (recording && !counting)
        {
            counting = true;
            awaySince = now;
        }
        else if (!recording)
            countUpTo(now);

        const int id = FindCaptureDevice(devices, wait.deviceName);
        const int farEnd = wait.farEndName.empty() ? -1 : FindPlaybackDevice(devices, wait.farEndName);
        if (id >= 0 && (wait.farEndName.empty() || farEnd >= 0) && device.Reopen(id, farEnd))
        {
            result.back = true;
            // A pause that began meanwhile leaves the device stopped; the resume starts it.
            if (wait.running() && wait.recording())
            {
                (void)device.Start(); // the capture wait's patience catches a device that stays still
                result.started = true;
            }
            result.startedAt = CaptureClock::now();
            countUpTo(result.startedAt);
            return result;
        }
        if (CaptureClock::now() >= wait.deadline)
        {
            countUpTo(CaptureClock::now());
            return result;
        }
        device.WaitForEvent(static_cast<int>(kDeviceReturnPoll.count()));
    }
}

} // namespace tesmira::audio
