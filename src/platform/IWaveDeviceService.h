#pragma once
// The wave-device service: the capture and playback devices of the machine, numbered from 0 in
// each direction, each known by its product name (at most 31 characters, compared exactly), and
// the opening of a device by its id in a PCM format. The open device (IWaveDeviceHandle) takes
// blocks and signals the completion event given here for every block it finishes.

#include "platform/AutoResetEvent.h"
#include "platform/IWaveDeviceHandle.h"
#include "platform/WaveDeviceFormat.h"

#include <cstddef>
#include <memory>
#include <string>

namespace tesmira::platform
{

// Longest product name a device reports.
inline constexpr std::size_t kMaxDeviceNameLength = 31;

class IWaveDeviceService
{
public:
    virtual ~IWaveDeviceService() = default;

    virtual int CaptureDeviceCount() const = 0;
    // Product name of capture device `id`; empty when the id is out of range.
    virtual std::string CaptureDeviceName(int id) const = 0;
    virtual int PlaybackDeviceCount() const = 0;
    virtual std::string PlaybackDeviceName(int id) const = 0;

    // Opens a device in `format`; null when the id is unknown, the format is refused or the device
    // cannot be opened. `completion` must outlive the handle.
    virtual std::unique_ptr<IWaveDeviceHandle> OpenCaptureDevice(int id, const WaveDeviceFormat& format,
                                                                 AutoResetEvent& completion) = 0;
    virtual std::unique_ptr<IWaveDeviceHandle> OpenPlaybackDevice(int id, const WaveDeviceFormat& format,
                                                                  AutoResetEvent& completion) = 0;

    // The far end of a call: what a playback device plays (the call program's other side), recorded
    // together with a capture device. Why this service cannot record the far end of playback device
    // `playbackId` together with a capture device, as a sentence for the user; empty when it can.
    // Answers from what the service already knows (its last device lists) and never asks a sound
    // server, so the window may ask it while it draws.
    virtual std::string FarEndUnavailable(int /*playbackId*/) const
    {
        return "Only the sound server (PipeWire or PulseAudio) can record what a loudspeaker plays.";
    }
    // Opens capture device `captureId` with the far end of playback device `playbackId` mixed in: one
    // capture device whose blocks hold the sum of both sides (clamped, never wrapped), in `format`.
    // Null when the service cannot record the far end or either side cannot be opened.
    virtual std::unique_ptr<IWaveDeviceHandle> OpenCaptureWithFarEnd(int /*captureId*/, int /*playbackId*/,
                                                                     const WaveDeviceFormat& /*format*/,
                                                                     AutoResetEvent& /*completion*/)
    {
        return nullptr;
    }

    // Why the service can neither list nor open devices just now, as a sentence for the user (a sound
    // server that does not answer, or that is not running); empty when nothing stands in the way.
    virtual std::string Unavailable() const { return {}; }
    // True while the sound server the devices live on has gone away (it is looked for again in the
    // background). Never waits, so the window may ask it while it draws.
    [[nodiscard]] virtual bool ServerGone() const { return false; }
};

// The process-wide service that the start-up installed (ALSA or, on request, the virtual devices).
// Never null: until one is installed it is a service without devices, whose opens fail.
IWaveDeviceService& CurrentWaveDeviceService();
// Installs a service (nullptr restores the empty one) and returns the previous one, or nullptr when
// the empty one was active. The caller keeps ownership.
IWaveDeviceService* SetCurrentWaveDeviceService(IWaveDeviceService* service);

} // namespace tesmira::platform
