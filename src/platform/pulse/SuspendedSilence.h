#pragma once
// A source the sound server suspends (`pactl suspend-source`, a card's power saving) sends nothing
// until it resumes, and the server never makes up for that time. A recording on it would lose those
// seconds from its time line without a word; instead the stream gives silence of the same length,
// as the clock passes (so the engine keeps receiving blocks and never takes the source for broken),
// and counts the stretch so the engine can tell the user. Only time spent recording counts: a
// suspension that ends or begins with a pause counts up to the pause.
//
// Pure bookkeeping on a given clock; its owner calls it under the lock that guards its ring.

#include "platform/IWaveDeviceHandle.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace tesmira::platform
{

class SuspendedSilence
{
public:
    using Clock = std::chrono::steady_clock;

    explicit SuspendedSilence(std::uint32_t framesPerSecond) : m_nRate(framesPerSecond) {}

    // The source was suspended at `now` while recording. A second Begin before End changes nothing.
    void Begin(Clock::time_point now);
    [[nodiscard]] bool Active() const { return m_since.has_value(); }
    // The frames of silence due by `now` that were not handed out yet, counted as handed out; 0 when
    // not suspended.
    std::uint64_t TakeDue(Clock::time_point now);
    // The source resumed, or the recording paused, at `now`: the rest of the stretch's silence, and the
    // stretch counted. 0 when not suspended.
    std::uint64_t End(Clock::time_point now);
    // Every stretch so far, the one still going with the silence handed out of it.
    SilencedStretches Total() const;

private:
    std::uint64_t FramesSince(Clock::time_point now) const;

    const std::uint32_t m_nRate;
    std::optional<Clock::time_point> m_since;
    std::uint64_t m_nGiven = 0; // of the current stretch
    SilencedStretches m_total;
};

} // namespace tesmira::platform
