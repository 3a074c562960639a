#pragma once
// The sound server's wave devices: its sources without the monitors of sinks (capture) and its sinks
// (playback), in the server's index order, named as PulseDeviceNaming says. Opening a device makes
// a stream on it (PulseStreamDevice).
//
// The lists are taken again from the connection whenever a count is asked for (the start of every
// device search): the connection keeps them current from the server's events, so a unit plugged in
// while the program runs is found by the next Record or Play, and a count never waits for a server
// that hangs. Names and opening use the lists last taken. A server that has gone away shows no
// devices until the connection has found it again by itself (PulseConnection).

#include "platform/IWaveDeviceService.h"
#include "platform/ThreadSafety.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseDeviceNaming.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tesmira::platform
{

class PulseWaveDeviceService : public IWaveDeviceService
{
public:
    explicit PulseWaveDeviceService(std::shared_ptr<PulseConnection> connection);

    int CaptureDeviceCount() const override;
    std::string CaptureDeviceName(int id) const override;
    int PlaybackDeviceCount() const override;
    std::string PlaybackDeviceName(int id) const override;
    std::unique_ptr<IWaveDeviceHandle> OpenCaptureDevice(int id, const WaveDeviceFormat& format,
                                                         AutoResetEvent& completion) override;
    std::unique_ptr<IWaveDeviceHandle> OpenPlaybackDevice(int id, const WaveDeviceFormat& format,
                                                          AutoResetEvent& completion) override;
    std::string Unavailable() const override;
    [[nodiscard]] bool ServerGone() const override;
    // From the last playback list: every sink has a monitor, so only a sink that is not listed (or
    // lists none) cannot give its far end.
    std::string FarEndUnavailable(int playbackId) const override;
    std::unique_ptr<IWaveDeviceHandle> OpenCaptureWithFarEnd(int captureId, int playbackId,
                                                             const WaveDeviceFormat& format,
                                                             AutoResetEvent& completion) override;

    // What the last list said of a device; nullopt for an unknown id.
    std::optional<PulseDeviceInfo> CaptureDevice(int id) const;
    std::optional<PulseDeviceInfo> PlaybackDevice(int id) const;
    // The number of devices in the last lists (without asking the server).
    int ListedCaptureDevices() const;
    int ListedPlaybackDevices() const;

    PulseConnection& Connection() const { return *m_connection; }

private:
    void Refresh(bool capture) const;
    std::optional<PulseDeviceInfo> Find(bool capture, int id) const;
    std::unique_ptr<IWaveDeviceHandle> Open(bool capture, int id, const WaveDeviceFormat& format,
                                            AutoResetEvent& completion);

    std::shared_ptr<PulseConnection> m_connection;
    mutable platform::Mutex m_mutex;
    mutable std::vector<PulseDeviceInfo> m_capture GUARDED_BY(m_mutex);
    mutable std::vector<PulseDeviceInfo> m_playback GUARDED_BY(m_mutex);
};

} // namespace tesmira::platform
