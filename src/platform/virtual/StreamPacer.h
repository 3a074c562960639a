#pragma once
// Real-time pacing of a virtual device: how many frames of sound the wall clock allows to have
// moved since the device began, so a paced device delivers or plays no faster than sound lasts.

#include <chrono>
#include <cstdint>

namespace tesmira::platform
{

class StreamPacer
{
public:
    using Clock = std::chrono::steady_clock;

    explicit StreamPacer(std::uint32_t framesPerSecond) : m_nRate(framesPerSecond) {}

    // The stream begins now, with `framesAlready` already moved.
    void Restart(std::uint64_t framesAlready);
    // Frames the stream may have moved by now.
    std::uint64_t FramesDue() const;
    // Time until `frames` in total are due (zero when they already are).
    Clock::duration TimeUntil(std::uint64_t frames) const;

private:
    std::uint32_t m_nRate;
    Clock::time_point m_start = Clock::now();
    std::uint64_t m_nBase = 0;
};

} // namespace tesmira::platform
