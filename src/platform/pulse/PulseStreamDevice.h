#pragma once
// A record or playback stream on one of the sound server's sources or sinks, as a wave device.
// The server hands over and asks for sound in fragments of its own size; the block queue below
// builds the engine's blocks from them and finishes them in order.
//
// Capture: the stream starts corked; Start flushes what the server kept from before and uncorks it,
// Stop corks it again (a paused recording takes nothing from the server). What the server delivers
// goes into a bounded ring that libpulse's thread empties into the blocks as it arrives (and the
// capture thread when it queues blocks that were missing), bit for bit as the server sent it. A
// server that stalls keeps its sound and sends it once it goes on: the capture waits for it
// (PatienceMs) instead of giving up after a local device's few seconds. A source the server
// suspends while recording sends nothing until it resumes: that time is given as silence of its
// length, as it passes (SuspendedSilence), and told by Silenced. Playback: libpulse's thread writes
// as much of the queued blocks as the server asks for, when it asks and when a block is queued;
// Reset flushes what the server still holds (Stop is immediate), Close after the last block drains
// it (the end is heard).
//
// The stream never moves to another device: when its device is removed, or the server goes away,
// the device is lost at once, and Loss says which of the two it was.

#include "platform/BlockQueueDevice.h"
#include "platform/ThreadSafety.h"
#include "platform/pulse/CaptureByteRing.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseServerStream.h"
#include "platform/pulse/SuspendedSilence.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

struct pa_operation;

namespace tesmira::platform
{

class PulseStreamDevice final : public BlockQueueDevice, private PulseDeviceWatcher, private PulseStreamEvents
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
    // Two of the engine's 64 ms blocks: every thread on the way (libpulse's, the audio thread, the
    // window; a playback's device thread) then wakes once per two blocks instead of once per block
    // or more, where the server sends fragments of that size.
    static constexpr unsigned kFragmentMs = 128;
    // Three fragments: the server asks for a fragment when two are left. With only two (the server
    // asking when one is left) it runs the device itself at a shorter latency, which wakes the
    // server and every other program playing on the device more often.
    static constexpr unsigned kPlaybackBufferMs = 384;
    // At most this much captured sound waits for blocks (about 1 MB for a recording); older sound is
    // dropped beyond it, and counted.
    static constexpr unsigned kCaptureQueueSeconds = 30;
    // How long a capture waits for sound from a server that keeps its connection but sends nothing:
    // a stalled server delivers what it kept once it goes on.
    static constexpr int kServerPatienceMs = 30000;

    DeviceLoss Loss() const override;
    int PatienceMs() const override;
    SilencedStretches Silenced() const override;

protected:
    [[nodiscard]] bool OnStart() override;
    [[nodiscard]] bool OnStop() override;
    [[nodiscard]] bool OnReset() override;
    [[nodiscard]] bool OnClose(bool playOut) override;
    [[nodiscard]] bool OnPlayedOut() override;
    [[nodiscard]] bool DeviceGone() const override;
    void OnBlocksWanted() override;
    std::chrono::milliseconds ArrivalTick() const override;

private:
    PulseStreamDevice(std::shared_ptr<PulseConnection> connection, Direction direction,
                      const WaveDeviceFormat& format, AutoResetEvent& completion);

    [[nodiscard]] bool ConnectStream(const std::string& deviceName, std::string& error);
    void OnServerDeviceRemoved(bool source, std::uint32_t index) override;
    void OnStreamFailed(bool serverGone) override;
    void OnStreamReadable() override;
    void OnStreamSuspended(bool suspended) override;
    void OnStreamWritable() override;
    // Lock held or on the mainloop thread.
    void MarkLost(DeviceLoss loss, const std::string& why);
    void ReadFromServer();
    // Capture: the silence a suspended source owes by now, then whatever the ring holds, into the
    // queued blocks. Any thread, neither lock held.
    void MoveCaptured();
    // Mainloop thread: the server suspended or resumed the source of a capture stream.
    void OnSuspendedChanged(bool suspended);
    // Under m_mutex: the silence a suspended source owes by now goes into the ring; with `ending`, all
    // of it, and the suspension is over.
    void PushSuspendedSilence(bool ending) REQUIRES(m_mutex);
    // Playback: as much of the queued blocks as the server takes now goes to it (its write request,
    // a block queued, a command served).
    void PlayQueuedLocked() REQUIRES(m_connection->Mainloop());
    [[nodiscard]] bool CorkLocked(bool cork, std::chrono::milliseconds timeout)
        REQUIRES(m_connection->Mainloop());
    void CancelDrainLocked() REQUIRES(m_connection->Mainloop());
    void CancelStartFlushLocked() REQUIRES(m_connection->Mainloop());
    void DisconnectLocked() REQUIRES(m_connection->Mainloop());

    std::shared_ptr<PulseConnection> m_connection;
    PulseServerStream m_stream GUARDED_BY(m_connection->Mainloop());
    std::uint32_t m_deviceIndex = 0; // the source or sink the stream runs on
    pa_operation* m_drain GUARDED_BY(m_connection->Mainloop()) = nullptr; // a playback drain in progress
    pa_operation*
        m_startFlush GUARDED_BY(m_connection->Mainloop()) = nullptr; // the flush that begins a capture
    bool m_drained GUARDED_BY(m_connection->Mainloop()) = false;
    std::atomic<bool> m_lost{false};
    std::atomic<DeviceLoss> m_loss{DeviceLoss::None};

    // Between the mainloop thread (callbacks), the device thread and the thread that queues blocks.
    // Never held while taking the mainloop lock.
    mutable platform::Mutex m_mutex;
    CaptureByteRing m_captured GUARDED_BY(m_mutex);   // captured bytes not yet in a block
    bool m_capturing GUARDED_BY(m_mutex) = false;     // from the start flush's answer to Stop
    SuspendedSilence m_suspended GUARDED_BY(m_mutex); // the source suspended while capturing
};

} // namespace tesmira::platform
