#include "GrowingWave.h"

#include "platform/files/RegularFile.h"

#include <unistd.h>

namespace tesmira::audio
{

GrowingWave::GrowingWave(const std::string& path, std::uint64_t expectedFrames)
    : m_nExpectedFrames(expectedFrames)
{
    // Only a regular file is held: nothing waits on a FIFO put in the temporary's place.
    platform::ReadableFile file = platform::OpenRegularFileForReading(path);
    m_fd = file.IsOpen() ? file.Release() : -1;
    m_strReadPath = m_fd >= 0 ? "/proc/self/fd/" + std::to_string(m_fd) : path;
}

GrowingWave::~GrowingWave()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

GrowingWave::State GrowingWave::Current() const
{
    platform::MutexLock lock(m_mutex);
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
        platform::MutexLock lock(m_mutex);
        // An end, once told, stays: a late abandon of a finished file changes nothing.
        if (m_state != State::Growing)
            return;
        m_state = state;
    }
    m_changed.notify_all();
}

GrowingWave::State GrowingWave::WaitForMore(std::chrono::milliseconds patience) const
{
    platform::MutexLock lock(m_mutex);
    m_changed.wait_for(lock.Native(), patience,
                       [this]() REQUIRES(m_mutex) { return m_state != State::Growing; });
    return m_state;
}

} // namespace tesmira::audio
