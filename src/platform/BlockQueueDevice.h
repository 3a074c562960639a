#pragma once
// The block queue shared by every wave-device backend: the header bookkeeping (prepared, held,
// done), the order in which blocks are filled or played, start/stop/reset, and a device thread
// that moves the sound. A backend only says how bytes get in or out (Transfer) and what its
// device does on start, stop, reset and close; those hooks all run on the device thread, so a
// backend's device is only ever touched by one thread.

#include "platform/AutoResetEvent.h"
#include "platform/IWaveDeviceHandle.h"
#include "platform/ThreadSafety.h"
#include "platform/WaveDeviceFormat.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace tesmira::platform
{

class BlockQueueDevice : public IWaveDeviceHandle
{
public:
    enum class Direction
    {
        Capture,
        Playback,
    };

    ~BlockQueueDevice() override;

    BlockQueueDevice(const BlockQueueDevice&) = delete;
    BlockQueueDevice& operator=(const BlockQueueDevice&) = delete;

    [[nodiscard]] bool Prepare(WaveBlockHeader& header) override;
    [[nodiscard]] bool Unprepare(WaveBlockHeader& header) override;
    [[nodiscard]] bool Queue(WaveBlockHeader& header) override;
    [[nodiscard]] bool Start() override;
    [[nodiscard]] bool Stop() override;
    [[nodiscard]] bool Reset() override;
    [[nodiscard]] bool Close() override;
    [[nodiscard]] bool IsLost() const override;
    [[nodiscard]] bool HasPlayedOut() override;

protected:
    enum class TransferResult
    {
        Moved,   // `moved` bytes went in or out (may be 0)
        Waited,  // nothing could move yet; the backend already waited a little
        Stalled, // the device will deliver nothing more in this session (not an error)
        Lost,    // the device is gone
    };

    BlockQueueDevice(Direction direction, const WaveDeviceFormat& format, AutoResetEvent& completion);

    // A backend calls this at the end of its constructor, and StopDeviceThread first thing in its
    // destructor (the hooks below are virtual and use the backend's members).
    void StartDeviceThread();
    void StopDeviceThread();

    // Device thread. Capture: fill up to `bytes` (whole frames) at `data`; playback: play them.
    // Must come back within a few tens of milliseconds so that commands are served promptly.
    [[nodiscard]] virtual TransferResult Transfer(char* data, std::size_t bytes, std::size_t& moved) = 0;
    [[nodiscard]] virtual bool OnStart() { return true; }
    [[nodiscard]] virtual bool OnStop() { return true; }
    // Drop whatever sound the device still buffers.
    [[nodiscard]] virtual bool OnReset() { return true; }
    // `playOut`: a playback device was written to since its last reset and should finish playing.
    [[nodiscard]] virtual bool OnClose(bool /*playOut*/) { return true; }
    // Playback, with every block written: whether the device's buffer has played out (see
    // IWaveDeviceHandle::HasPlayedOut). Must not wait for the sound.
    [[nodiscard]] virtual bool OnPlayedOut() { return true; }
    // Called with the queue's lock held when a block is handed over; false refuses the block.
    [[nodiscard]] virtual bool AcceptsBlock() { return true; }
    // Capture: the completion event is set once per this many finished blocks (and at once for the
    // first block, for a block a command finishes, and when the device thread runs out of blocks or
    // is about to sleep), so the capture thread and the window behind it wake once per two blocks.
    // Six queued blocks leave the device four to fill while the capture thread takes two.
    static constexpr std::size_t kCaptureBlocksPerSignal = 2;
    // Device thread, during Transfer: the bytes that finish every block up to the completion event's
    // next signal (at least the rest of the block being filled). A capture backend that waits for
    // its device may sleep until it has that much, instead of waking for every piece it is handed.
    std::size_t BytesBeforeNextSignal() const { return m_nBytesBeforeSignal; }

    // Called, without the queue's lock, when a command waits for the device thread: a backend whose
    // Transfer waits for its device wakes that wait here, so the wait may be long (no wake-ups at a
    // fixed rate to look for commands) and a command is still served at once.
    virtual void InterruptTransfer() {}
    // True from a command's arrival until the device thread takes it; a Transfer's wait ends on it.
    [[nodiscard]] bool CommandWaiting() const { return m_bCommandWaiting.load(std::memory_order_acquire); }
    // Playback: the backend's device went away while nothing was queued (every block written). Asked
    // by the device thread before it sleeps; WakeDeviceThread makes it ask again. A loss met in a
    // Transfer is reported by its result instead.
    [[nodiscard]] virtual bool DeviceGone() const { return false; }
    // Any thread (no lock of this object held): the device thread looks at DeviceGone again.
    void WakeDeviceThread();

    Direction GetDirection() const { return m_direction; }
    const WaveDeviceFormat& Format() const { return m_format; }
    // Blocks finished since the device was opened (device thread or under the queue's lock).
    std::uint64_t CompletedBlocks() const { return m_nCompleted; }

private:
    enum class Command
    {
        None,
        Start,
        Stop,
        Reset,
        Close,
        PlayedOut,
        Quit,
    };

    [[nodiscard]] bool SendCommand(Command command);
    [[nodiscard]] bool RunHook(Command command);
    void ApplyCommand(Command command) REQUIRES(m_mutex);
    void ThreadMain();
    // `signalNow`: the block is signalled even before the batch is complete (a command finished it).
    void CompleteFront(bool signalNow = false) REQUIRES(m_mutex);
    void CompleteAll() REQUIRES(m_mutex);
    // Sets the completion event for the blocks CompleteFront finished, if any. Device thread only; on
    // the way to a transfer or a wait it is called with the lock let go.
    void SignalCompletions();

    const Direction m_direction;
    const WaveDeviceFormat m_format;
    AutoResetEvent& m_completion;

    mutable platform::Mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<WaveBlockHeader*> m_queue GUARDED_BY(m_mutex);
    std::size_t m_nFrontOffset GUARDED_BY(m_mutex) = 0;
    std::uint64_t m_nCompleted = 0;
    bool m_bCompletionPending = false; // only the device thread touches it
    std::size_t m_nUnsignalled = 0;       // finished blocks not yet signalled; device thread only
    std::size_t m_nBytesBeforeSignal = 0; // see BytesBeforeNextSignal; device thread only
    bool m_bRunning GUARDED_BY(m_mutex) = false;
    bool m_bLost GUARDED_BY(m_mutex) = false;
    bool m_bStalled GUARDED_BY(m_mutex) = false;
    bool m_bWrittenSinceReset GUARDED_BY(m_mutex) = false;
    bool m_bClosed GUARDED_BY(m_mutex) = false;
    Command m_pending GUARDED_BY(m_mutex) = Command::None;
    std::atomic<bool> m_bCommandWaiting{false};
    std::uint64_t m_nCommandSerial GUARDED_BY(m_mutex) = 0;
    bool m_bCommandResult GUARDED_BY(m_mutex) = false;
    std::thread m_thread;
};

} // namespace tesmira::platform
