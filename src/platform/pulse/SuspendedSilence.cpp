/*
 * Turns the time a source stays suspended into frames of silence owed, using the times its caller
 * passes in. Begin starts a stretch, TakeDue hands out what has come due beyond m_nGiven, and End
 * hands out the rest and adds the stretch to m_total.
 */
#include "SuspendedSilence.h"

namespace tesmira::platform
{

void SuspendedSilence::Begin(Clock::time_point now)
{
    if (m_since)
        return;
    m_since = now;
    m_nGiven = 0;
}

std::uint64_t SuspendedSilence::FramesSince(Clock::time_point now) const
{
    if (!m_since || now <= *m_since)
        return 0;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - *m_since).count();
    return static_cast<std::uint64_t>(elapsed) * m_nRate / 1000000u;
}

std::uint64_t SuspendedSilence::TakeDue(Clock::time_point now)
{
    const std::uint64_t due = FramesSince(now);
    if (due <= m_nGiven)
        return 0;
    // At 48000 frames a second, calls 10 ms and 25 ms after Begin give 480 and then 720 frames.
    const std::uint64_t frames = due - m_nGiven;
    m_nGiven = due;
    return frames;
}

SilencedStretches SuspendedSilence::Total() const
{
    SilencedStretches total = m_total;
    if (m_since)
        total += SilencedStretches{1, m_nGiven};
    return total;
}

std::uint64_t SuspendedSilence::End(Clock::time_point now)
{
    if (!m_since)
        return 0;
    // This must come first: it brings m_nGiven up to the whole stretch.
    const std::uint64_t rest = TakeDue(now);
    m_total.count += 1;
    m_total.frames += m_nGiven;
    m_since.reset();
    m_nGiven = 0;
    return rest;
}

} // namespace tesmira::platform
