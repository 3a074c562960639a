#pragma once
// A record or playback stream on one of the sound server's sources or sinks, as a wave device.
// The server hands over and asks for sound in fragments of its own size; the block queue below
// builds the engine's blocks from them and finishes them in order.
//
// Capture: the stream starts corked; Start uncorks it. What the server delivers goes into a local
// queue that the device thread empties into the blocks, bit for bit as the server sent it. Playback:
// the device thread writes as much as the server asks for; Reset flushes what the server still
// holds (Stop is immediate), Close after the last block drains it (the end is heard).
//
// The stream never moves to another device: when its device is removed, or the server goes away,
// the device is lost at once.

#include "platform/BlockQueueDevice.h"
#include "platform/pulse/PulseConnection.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct pa_stream;

namespace tesmira::platform
{

class PulseStreamDevice final : public BlockQueueDevice, private PulseDeviceWatcher
{
public:
    // Opens a stream on source or sink `deviceName` in `format`; null with the reason when the server
    // refuses it.
    static std::unique_ptr<PulseStreamDevice> Open(std::shared_ptr<PulseConnection> connection,
                                                   const std::string& deviceName, Direction direction,
                                                   const WaveDeviceFormat& format, AutoResetEvent& completion,
                                                   std::string& error);
    ~PulseStreamDevice() override;

    // The fragment the server is asked to deliver or request at a time, and the playback buffer.
    static constexpr unsigned kFragmentMs = 64;
    static constexpr unsigned kPlaybackBufferMs = 256;
    // At most this much captured sound waits for blocks; older sound is dropped beyond it.
    static constexpr unsigned kCaptureQueueSeconds = 30;

protected:
    TransferResult Transfer(char* data, std::size_t bytes, std::size_t& moved) override;
    bool OnStart() override;
    bool OnStop() override;
    bool OnReset() override;
    bool OnClose(bool playOut) override;
    bool OnPlayedOut() override;

private:
    PulseStreamDevice(std::shared_ptr<PulseConnection> connection, Direction direction, const WaveDeviceFormat& format,
                      AutoResetEvent& completion);

    bool ConnectStream(const std::string& deviceName, std::string& error);
    void OnServerDeviceRemoved(bool source, std::uint32_t index) override;
    // Lock held or on the mainloop thread.
    void MarkLost(const std::string& why);
    void ReadFromServer();
    void Wake();
    bool CorkLocked(bool cork);
    void CancelDrainLocked();
    void DisconnectLocked();

    TransferResult TakeCaptured(char* data, std::size_t bytes, std::size_t& moved);
    TransferResult WritePlayback(const char* data, std::size_t bytes, std::size_t& moved);

    std::shared_ptr<PulseConnection> m_connection;
    pa_stream* m_stream = nullptr;          // under the mainloop lock
    std::uint32_t m_deviceIndex = 0;        // the source or sink the stream runs on
    pa_operation* m_drain = nullptr;        // a playback drain in progress; under the mainloop lock
    bool m_drained = false;                 // under the mainloop lock
    std::atomic<bool> m_lost{false};

    // Between the mainloop thread (callbacks) and the device thread. Never held while taking the
    // mainloop lock.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<char> m_captured;           // captured bytes not yet in a block, from m_capturedRead on
    std::size_t m_capturedRead = 0;
    bool m_capturing = false;
    std::uint64_t m_wakeSerial = 0;
};

} // namespace tesmira::platform
