/*
 * Keeps two lists of the sound server's devices, one for capture and one for playback, and opens
 * streams on entries picked by id. An id is an index into the list last stored, so it holds only
 * until the next Refresh in that direction. The two device counts refresh their list first; names,
 * details and opening go through Find, which hands out a copy taken under m_mutex. Streams are
 * made on the shared connection from the listed device's name, and one that fails to open gives a
 * null handle and a line of debug output.
 */
#include "PulseWaveDeviceService.h"

#include "platform/DebugOutput.h"
#include "platform/pulse/PulseFarEndDevice.h"
#include "platform/pulse/PulseReconnection.h"
#include "platform/pulse/PulseStreamDevice.h"

namespace tesmira::platform
{

PulseWaveDeviceService::PulseWaveDeviceService(std::shared_ptr<PulseConnection> connection)
    : m_connection(std::move(connection))
{
    // Both lists are filled at once, so names and opening work before a count has been asked for.
    Refresh(true);
    Refresh(false);
}

void PulseWaveDeviceService::Refresh(bool capture) const
{
    // The new list is built before the lock is taken, and m_mutex is held only to move it into
    // place. Find and the Listed counts therefore do not wait while the connection is asked.
    std::vector<PulseDeviceInfo> listed;
    // A server that cannot be reached has no devices.
    if (!m_connection->ListDevices(capture, listed))
        listed.clear();
    // Ids index the result of PulseWaveDevices, not the list as the connection gave it.
    std::vector<PulseDeviceInfo> devices = PulseWaveDevices(std::move(listed));
    platform::MutexLock lock(m_mutex);
    (capture ? m_capture : m_playback) = std::move(devices);
}

std::optional<PulseDeviceInfo> PulseWaveDeviceService::Find(bool capture, int id) const
{
    platform::MutexLock lock(m_mutex);
    const std::vector<PulseDeviceInfo>& devices = capture ? m_capture : m_playback;
    // With three devices listed, ids 0 to 2 pass; a negative id, 3 and above, or any id on an
    // empty list gives nullopt.
    if (id < 0 || static_cast<std::size_t>(id) >= devices.size())
        return std::nullopt;
    // This has to be a copy: once the lock is released, a Refresh may replace the whole vector,
    // and a reference into it would dangle.
    return devices[static_cast<std::size_t>(id)];
}

int PulseWaveDeviceService::CaptureDeviceCount() const
{
    // From here on an id obtained earlier may stand for another device, or for none.
    Refresh(true);
    return ListedCaptureDevices();
}

int PulseWaveDeviceService::PlaybackDeviceCount() const
{
    Refresh(false);
    return ListedPlaybackDevices();
}

int PulseWaveDeviceService::ListedCaptureDevices() const
{
    platform::MutexLock lock(m_mutex);
    return static_cast<int>(m_capture.size());
}

int PulseWaveDeviceService::ListedPlaybackDevices() const
{
    platform::MutexLock lock(m_mutex);
    return static_cast<int>(m_playback.size());
}

std::string PulseWaveDeviceService::CaptureDeviceName(int id) const
{
    const std::optional<PulseDeviceInfo> device = Find(true, id);
    return device ? PulseProductName(*device) : std::string();
}

std::string PulseWaveDeviceService::PlaybackDeviceName(int id) const
{
    const std::optional<PulseDeviceInfo> device = Find(false, id);
    return device ? PulseProductName(*device) : std::string();
}

std::string PulseWaveDeviceService::Unavailable() const
{
    // The order matters when the connection reports both states: the text about a server that does
    // not answer then wins. An empty result means that neither state holds.
    if (m_connection->IsUnanswered())
        return "The sound server does not answer. Try again in a moment, or restart the desktop's sound "
               "service (PipeWire or PulseAudio).";
    if (m_connection->IsGone())
        return PulseServerNotRunningText(m_connection->LastError());
    return {};
}

bool PulseWaveDeviceService::ServerGone() const
{
    return m_connection->IsGone();
}

std::optional<PulseDeviceInfo> PulseWaveDeviceService::CaptureDevice(int id) const
{
    return Find(true, id);
}

std::optional<PulseDeviceInfo> PulseWaveDeviceService::PlaybackDevice(int id) const
{
    return Find(false, id);
}

std::unique_ptr<IWaveDeviceHandle>
PulseWaveDeviceService::Open(bool capture, int id, const WaveDeviceFormat& format, AutoResetEvent& completion)
{
    const std::optional<PulseDeviceInfo> device = Find(capture, id);
    // An unknown id or an unsupported format is refused before a stream is tried, and without
    // debug output.
    if (!device || !format.IsSupported())
        return nullptr;
    std::string error;
    auto handle = PulseStreamDevice::Open(m_connection, device->name,
                                          capture ? BlockQueueDevice::Direction::Capture
                                                  : BlockQueueDevice::Direction::Playback,
                                          format, completion, error);
    if (!handle)
        OutputDebugText(std::string("sound server ") + (capture ? "capture" : "playback") +
                        " device: " + error + "\n");
    return handle;
}

std::string PulseWaveDeviceService::FarEndUnavailable(int playbackId) const
{
    const std::optional<PulseDeviceInfo> speaker = Find(false, playbackId);
    if (!speaker)
        return "The sound server has no such playback device.";
    if (speaker->monitorSource.empty())
        return "The sound server offers no monitor of this playback device, so what it plays cannot be "
               "recorded.";
    return {};
}

std::unique_ptr<IWaveDeviceHandle>
PulseWaveDeviceService::OpenCaptureWithFarEnd(int captureId, int playbackId, const WaveDeviceFormat& format,
                                              AutoResetEvent& completion)
{
    // The two ids count in separate lists, so captureId 0 and playbackId 0 are unrelated devices.
    // Both are copies, so a refresh during the open does not change them.
    const std::optional<PulseDeviceInfo> microphone = Find(true, captureId);
    const std::optional<PulseDeviceInfo> speaker = Find(false, playbackId);
    if (!microphone || !speaker)
        return nullptr;
    PulseFarEndDevice::Sources sources;
    sources.microphone = microphone->name;
    sources.speakerSink = speaker->name;
    sources.speakerSinkIndex = speaker->index;
    sources.speakerMonitor = speaker->monitorSource;
    std::string error;
    auto handle = PulseFarEndDevice::Open(m_connection, sources, format, completion, error);
    if (!handle)
        OutputDebugText("sound server capture with the far end: " + error + "\n");
    return handle;
}

std::unique_ptr<IWaveDeviceHandle>
PulseWaveDeviceService::OpenCaptureDevice(int id, const WaveDeviceFormat& format, AutoResetEvent& completion)
{
    return Open(true, id, format, completion);
}

std::unique_ptr<IWaveDeviceHandle>
PulseWaveDeviceService::OpenPlaybackDevice(int id, const WaveDeviceFormat& format, AutoResetEvent& completion)
{
    return Open(false, id, format, completion);
}

} // namespace tesmira::platform
