#include "GrowingWave.h"

namespace tesmira::audio
{

GrowingWave::GrowingWave(std::string readPath, std::uint64_t expectedFrames)
    : m_strReadPath(std::move(readPath)), m_nExpectedFrames(expectedFrames)
{
}

GrowingWave::State GrowingWave::Current() const
{
    const std::lock_guard lock(m_mutex);
    return m_state;
}

void GrowingWave::MarkWhole()
{
    Set(State::Whole);
}

void GrowingWave::MarkAbandoned()
{
    Set(State::Abandoned);
}

void GrowingWave::Set(State state)
{
    {
        const std::lock_guard lock(m_mutex);
        // An end, once told, stays: a late abandon of a finished file changes nothing.
        if (m_state != State::Growing)
            return;
        m_state = state;
    }
    m_changed.notify_all();
}

GrowingWave::State GrowingWave::WaitForMore(std::chrono::milliseconds patience) const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, patience, [this] { return m_state != State::Growing; });
    return m_state;
}

void GrowingWave::SetPlayerWaiting(bool waiting)
{
    const std::lock_guard lock(m_mutex);
    m_bPlayerWaiting = waiting;
}

bool GrowingWave::PlayerWaiting() const
{
    const std::lock_guard lock(m_mutex);
    return m_bPlayerWaiting;
}

} // namespace tesmira::audio
