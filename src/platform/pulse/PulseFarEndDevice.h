#pragma once
// Both sides of a call as one capture device: a record stream on the microphone's source and one on
// the monitor of the loudspeaker's sink (what the call program plays: the far end), mixed sample by
// sample (FarEndMix) into the engine's blocks. The engine sees one capture device of the requested
// format; only 16-bit samples are mixed.
//
// The two streams live and die together. Both start corked; Start flushes and uncorks both in one
// go under the mainloop lock, and each counts its sound from its own flush's answer, so the two
// begin within one server fragment of each other. A block takes only as much as both sides have
// delivered; a hole the server reports in either side is silence in that side. Stop corks both; the
// side that is behind may still take its sound from before the pause that is on its way, up to where
// the other side stopped, and Start pads whatever of it never came with silence, so both sides stay
// aligned across a pause and the next start begins both afresh. A side whose source the server
// suspends while recording gives silence of the suspension's length as it passes (SuspendedSilence),
// so the other side is mixed on and both keep their time line; Silenced tells of it.
//
// A lost stream is a lost device: the microphone's source removed is Removed, the loudspeaker (its
// sink or its monitor) removed is FarEndRemoved, the server gone is ServerGone. The streams never
// move to other devices.

#include "platform/BlockQueueDevice.h"
#include "platform/ThreadSafety.h"
#include "platform/pulse/CaptureByteRing.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseServerStream.h"
#include "platform/pulse/SuspendedSilence.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct pa_operation;

namespace tesmira::platform
{

class PulseFarEndDevice final : public BlockQueueDevice, private PulseDeviceWatcher
{
public:
    // Where the two sides come from: the microphone's source, and the loudspeaker's sink with its
    // monitor source (server names and the sink's index).
    struct Sources
    {
        std::string microphone;
        std::string speakerSink;
        std::uint32_t speakerSinkIndex = 0;
        std::string speakerMonitor;
    };

    // Opens both record streams in `format` (16-bit samples only); null with the reason when the
    // server refuses either.
    static std::unique_ptr<PulseFarEndDevice> Open(std::shared_ptr<PulseConnection> connection,
                                                   const Sources& sources, const WaveDeviceFormat& format,
                                                   AutoResetEvent& completion, std::string& error);
    ~PulseFarEndDevice() override;

    DeviceLoss Loss() const override;
    int PatienceMs() const override;
    SilencedStretches Silenced() const override;

protected:
    [[nodiscard]] TransferResult Transfer(char* data, std::size_t bytes, std::size_t& moved) override;
    [[nodiscard]] bool OnStart() override;
    [[nodiscard]] bool OnStop() override;
    [[nodiscard]] bool OnReset() override;
    [[nodiscard]] bool OnClose(bool playOut) override;

private:
    // One of the two record streams and the sound it delivered that no block has taken yet.
    struct Side final : PulseStreamEvents
    {
        PulseFarEndDevice* owner = nullptr;
        bool farEnd = false;
        PulseServerStream stream;           // under the mainloop lock
        std::uint32_t sourceIndex = 0;      // the source the stream records
        pa_operation* startFlush = nullptr; // under the mainloop lock
        CaptureByteRing captured;           // under the device's mutex
        bool capturing = false;             // under the device's mutex: from the flush's answer to Stop
        // Under the device's mutex: after Stop, the bytes this side may still take to catch up with
        // the other (its sound from before the pause, still on its way).
        std::size_t catchUp = 0;
        SuspendedSilence suspended; // under the device's mutex: its source suspended while capturing

        Side(std::size_t capacity, std::size_t frameBytes, std::uint32_t rate)
            : captured(capacity, frameBytes), suspended(rate)
        {
        }

        // The stream's events, handed to the device.
        void OnStreamFailed(bool serverGone) override;
        void OnStreamReadable() override;
        void OnStreamSuspended(bool suspended) override;
    };

    PulseFarEndDevice(std::shared_ptr<PulseConnection> connection, const WaveDeviceFormat& format,
                      std::uint32_t speakerSinkIndex, AutoResetEvent& completion);

    [[nodiscard]] bool ConnectSideLocked(Side& side, pa_context* context, const std::string& source,
                                         std::string& error) REQUIRES(m_connection->Mainloop());
    void DisconnectSideLocked(Side& side) REQUIRES(m_connection->Mainloop());
    void DisconnectLocked() REQUIRES(m_connection->Mainloop());
    pa_operation* RequestStartLocked(Side& side) REQUIRES(m_connection->Mainloop());
    void ReadFromServer(Side& side);
    // Mainloop thread: the server suspended or resumed the source of one side.
    void OnSuspendedChanged(Side& side, bool suspended);
    // Under m_mutex: the silence a side's suspended source owes by now goes into its ring; with
    // `ending`, all of it, and the suspension is over.
    void PushSuspendedSilence(Side& side, bool ending) REQUIRES(m_mutex);
    void OnServerDeviceRemoved(bool source, std::uint32_t index) override;
    void MarkLost(DeviceLoss loss, const std::string& why);
    void Wake();

    std::shared_ptr<PulseConnection> m_connection;
    const std::uint32_t m_speakerSinkIndex;
    Side m_microphone;
    Side m_farEnd;
    std::vector<unsigned char> m_farEndBlock; // device thread: the far end's share of a transfer
    std::atomic<bool> m_lost{false};
    std::atomic<DeviceLoss> m_loss{DeviceLoss::None};

    // Between the mainloop thread (callbacks) and the device thread. Never held while taking the
    // mainloop lock.
    mutable platform::Mutex m_mutex;
    std::condition_variable m_wake;
    std::uint64_t m_wakeSerial GUARDED_BY(m_mutex) = 0;
};

} // namespace tesmira::platform
