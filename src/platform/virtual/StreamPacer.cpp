/*
 * Converts between time passed since Restart and frames of sound, counted on top of the frames
 * already moved.
 */
#include "StreamPacer.h"

namespace tesmira::platform
{

void StreamPacer::Restart(std::uint64_t framesAlready)
{
    m_start = Clock::now();
    m_nBase = framesAlready;
}

std::uint64_t StreamPacer::FramesDue() const
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_start).count();
    return m_nBase + static_cast<std::uint64_t>(elapsed) * m_nRate / 1000000u;
}

StreamPacer::Clock::duration StreamPacer::TimeUntil(std::uint64_t frames) const
{
    if (frames <= m_nBase)
        return Clock::duration::zero();
    // The division rounds down, so 1 is added: at 48000 a second, one frame is due after 21
    // microseconds, not yet after 20.
    const auto due = m_start + std::chrono::microseconds((frames - m_nBase) * 1000000u / m_nRate + 1);
    const auto now = Clock::now();
    return due > now ? due - now : Clock::duration::zero();
}

} // namespace tesmira::platform
