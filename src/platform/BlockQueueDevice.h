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
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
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
    // Must come back within a few tens of milliseconds so that commands are served promptly. Never
    // called for a backend that moves its sound on its own thread (MoveOnBackendThread).
    [[nodiscard]] virtual TransferResult Transfer(char* /*data*/, std::size_t /*bytes*/,
                                                  std::size_t& /*moved*/)
    {
        return TransferResult::Stalled;
    }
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

    // Sound moved on the backend's thread: a backend whose device hands over or asks for sound on a
    // thread of its own (a sound server's callbacks) calls this in its constructor; that thread then
    // fills the blocks (FillArrived) or plays them (PlayRequested) itself, and the device thread only
    // serves commands, instead of waking for every batch of sound to move it. Transfer is then never
    // called.
    void MoveOnBackendThread() { m_bMovedByBackend = true; }
    // Capture, any thread, no lock of this object held: the queued blocks are filled, in order, from `take`
    // (which copies up to the given count of bytes, whole frames, and says how many it copied) and
    // finished as they fill; nothing moves unless the device is started. The completion event is
    // set as the device thread sets it. A capture device that is gone (DeviceGone) once `take` has
    // nothing left is lost here.
    void FillArrived(const std::function<std::size_t(char*, std::size_t)>& take) EXCLUDES(m_mutex);
    // Playback, any thread, no lock of this object held: the queued blocks go, in order, to `put`
    // (which plays up to the given count of bytes and says how many it took; fewer ends the
    // round) and are finished as they go. Nothing goes while a Reset or a Close waits for the device
    // thread (what it drops must not be replaced by more). A device that is gone (DeviceGone) is
    // lost here and its blocks come back.
    void PlayRequested(const std::function<std::size_t(const char*, std::size_t)>& put) EXCLUDES(m_mutex);
    // Sound moved on the backend's thread, called without the queue's lock: blocks were queued, a
    // command was served or ArrivalTick passed; the backend fills what it holds (FillArrived) or
    // plays what its device takes now (PlayRequested).
    virtual void OnBlocksWanted() {}
    // Capture moved on the backend's thread: while this is not zero the device thread calls
    // OnBlocksWanted once per such interval (sound a device owes as time passes, such as a suspended
    // source's silence).
    virtual std::chrono::milliseconds ArrivalTick() const { return std::chrono::milliseconds{0}; }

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
    // Whether the completion event is to be set for the blocks CompleteFront finished; clears the
    // request. The event is set once the lock is let go.
    bool TakeCompletionSignal() REQUIRES(m_mutex);
    // The queued blocks, front first, through `move` (sound into or out of the block at the given
    // place, up to the given count; says how many bytes it moved), each finished once full; ends at
    // the first block `move` leaves unfinished. FillArrived and PlayRequested.
    void MoveThroughQueue(const std::function<std::size_t(char*, std::size_t)>& move) REQUIRES(m_mutex);
    bool MovedByBackend() const { return m_bMovedByBackend; }

    const Direction m_direction;
    const WaveDeviceFormat m_format;
    AutoResetEvent& m_completion;

    mutable platform::Mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<WaveBlockHeader*> m_queue GUARDED_BY(m_mutex);
    std::size_t m_nFrontOffset GUARDED_BY(m_mutex) = 0;
    std::uint64_t m_nCompleted = 0;
    bool m_bCompletionPending GUARDED_BY(m_mutex) = false;
    std::size_t m_nUnsignalled GUARDED_BY(m_mutex) = 0; // finished blocks not yet signalled
    std::size_t m_nBytesBeforeSignal = 0;               // see BytesBeforeNextSignal; device thread only
    bool m_bRunning GUARDED_BY(m_mutex) = false;
    bool m_bLost GUARDED_BY(m_mutex) = false;
    bool m_bStalled GUARDED_BY(m_mutex) = false;
    bool m_bWrittenSinceReset GUARDED_BY(m_mutex) = false;
    bool m_bClosed GUARDED_BY(m_mutex) = false;
    Command m_pending GUARDED_BY(m_mutex) = Command::None;
    std::atomic<bool> m_bCommandWaiting{false};
    bool m_bMovedByBackend = false; // set before the device thread starts
    std::uint64_t m_nCommandSerial GUARDED_BY(m_mutex) = 0;
    bool m_bCommandResult GUARDED_BY(m_mutex) = false;
    std::thread m_thread;
};

} // namespace tesmira::platform
