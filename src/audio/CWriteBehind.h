#pragma once
// The recording's write-behind: the capture thread hands over each block and goes on at once, while
// a thread of its own writes the blocks to the recording file. A disk that stalls (a network share,
// a FUSE mount, a USB stick busy flushing) then never holds the capture thread, so the device's
// blocks are taken in time and no sound is dropped out of sight.
//
// The sound held is bounded (`limitBytes`, allocated once). A block that does not fit while the disk
// is behind is not kept: silence of the same length is written in its place once the disk takes
// data again, so the file's length stays the recorded time and the sound after the stall stays at
// its time. LostBytes() says how much sound was replaced, for the user.

#include "audio/CWaveFileWriter.h"
#include "platform/ThreadSafety.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tesmira::audio
{

class CWriteBehind
{
public:
    // Two minutes of sound at the recording's rate: 3.84 MB at 16000 samples per second, mono, 16 bits.
    static constexpr std::uint32_t kDefaultSeconds = 120;
    static std::size_t DefaultLimitBytes(const PcmFormat& format);
    // Half a second of sound: the writing thread wakes about twice a second for a recording instead
    // of for every block. A crash loses at most that much more of the newest sound.
    static constexpr std::uint32_t kDefaultWakeMs = 500;
    static std::size_t DefaultWakeBytes(const PcmFormat& format);

    // `writer` has begun its file and is used only by this object until Finish. `beforeWrite` runs on
    // the writing thread before each write to the file (null: nothing). The writing thread is woken
    // once `wakeBytes` are held (at most half the limit, so the ring never fills while it sleeps; 0:
    // for every Put), and then writes everything held; Finish writes what is left.
    CWriteBehind(CWaveFileWriter& writer, std::size_t limitBytes, std::function<void()> beforeWrite = {},
                 std::size_t wakeBytes = 0);
    // Finishes (see Finish).
    ~CWriteBehind();

    CWriteBehind(const CWriteBehind&) = delete;
    CWriteBehind& operator=(const CWriteBehind&) = delete;

    // Capture thread: queues `bytes` of sample data (whole frames) for the file; never waits for
    // the disk. False once the file has refused data (Failed()): nothing more is written.
    [[nodiscard]] bool Put(const void* data, std::size_t bytes);
    // The writer refused data (disk full, size limit, I/O error); its LastError() says why.
    [[nodiscard]] bool Failed() const;
    // Waits until everything queued has been written (or the writer failed) and ends the writing
    // thread. The writer is the caller's again afterwards.
    void Finish();
    // Sound that did not fit while the disk was behind, replaced by silence.
    std::uint64_t LostBytes() const;
    // Sound held for the disk now (never more than the limit).
    std::size_t HeldBytes() const;

private:
    struct Segment
    {
        bool silence = false;
        std::size_t bytes = 0;
    };

    void Run();
    // Lock held: enough is held for the writing thread to be woken.
    [[nodiscard]] bool WriteDueLocked() const REQUIRES(m_mutex);
    // Writes one piece to the file; false when the writer refused it.
    [[nodiscard]] bool WriteOut(const std::uint8_t* data, std::size_t bytes);

    CWaveFileWriter& m_writer;
    const std::function<void()> m_beforeWrite;
    std::size_t m_nWakeBytes = 0;

    mutable platform::Mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::uint8_t> m_ring GUARDED_BY(m_mutex);
    std::size_t m_nHead GUARDED_BY(m_mutex) = 0; // ring offset of the oldest byte not yet written
    std::size_t m_nUsed GUARDED_BY(m_mutex) = 0; // bytes held in the ring
    std::deque<Segment> m_segments GUARDED_BY(m_mutex);
    std::uint64_t m_nLostBytes GUARDED_BY(m_mutex) = 0;
    bool m_bFailed GUARDED_BY(m_mutex) = false;
    bool m_bFinishing GUARDED_BY(m_mutex) = false;
    // Without a thread (the system refused one) every block is written at once, as before.
    bool m_bDirect = false;
    std::thread m_thread;
};

} // namespace tesmira::audio
