#pragma once
// A WAV file that another part of the program is still writing (a decoding under way) while the
// playback thread already plays it. The writer's side says when the file is whole, or that it will
// never be (the decoding failed or was cancelled); the player reads what is there, waits here when
// it has caught up with the writer, and learns afresh how far the data reaches (CWaveFileReader::
// Regrow). The file is read through its own descriptor, so the temporary it is written under may be
// renamed (or removed) while it plays.

#include "platform/ThreadSafety.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <string>

namespace tesmira::audio
{

class GrowingWave
{
public:
    enum class State
    {
        Growing,
        Whole,     // the writer is done: the data reaches its last sample
        Abandoned, // the writer stopped without finishing; nothing more comes
    };

    // `path` opens the file being written (the writer's temporary); `expectedFrames` is what the
    // whole file is estimated to hold (0: not known), for the position slider and the progress. The
    // file is held open from here on, so it can be read as long as this object lives, whatever
    // becomes of the temporary's name and of the writer's descriptor.
    GrowingWave(const std::string& path, std::uint64_t expectedFrames);
    ~GrowingWave();
    GrowingWave(const GrowingWave&) = delete;
    GrowingWave& operator=(const GrowingWave&) = delete;

    // A name that opens the file: its own descriptor's ("/proc/self/fd/N").
    const std::string& ReadPath() const { return m_strReadPath; }
    std::uint64_t ExpectedFrames() const { return m_nExpectedFrames; }

    State Current() const;
    void MarkWhole();
    void MarkAbandoned();

    // Waits until the state changes or `patience` has passed; returns the state then.
    State WaitForMore(std::chrono::milliseconds patience) const;

private:
    void Set(State state);

    int m_fd = -1;
    std::string m_strReadPath;
    const std::uint64_t m_nExpectedFrames;
    // The state is told by the writer's thread and read by the player's.
    mutable platform::Mutex m_mutex;
    mutable std::condition_variable m_changed;
    State m_state GUARDED_BY(m_mutex) = State::Growing;
};

} // namespace tesmira::audio
