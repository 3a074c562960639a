#include "CWriteBehind.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <system_error>

namespace tesmira::audio
{
namespace
{
// The most written in one go: a slow disk is given pieces the size of a few blocks, so the ring
// frees room as it goes.
constexpr std::size_t kMaxWriteBytes = 64 * 1024;
constexpr std::array<std::uint8_t, 8192> kSilence{};
} // namespace

std::size_t CWriteBehind::DefaultLimitBytes(const PcmFormat& format)
{
    return std::size_t{format.nAvgBytesPerSec} * kDefaultSeconds;
}

std::size_t CWriteBehind::DefaultWakeBytes(const PcmFormat& format)
{
    return std::size_t{format.nAvgBytesPerSec} * kDefaultWakeMs / 1000;
}

CWriteBehind::CWriteBehind(CWaveFileWriter& writer, std::size_t limitBytes, std::function<void()> beforeWrite,
                           std::size_t wakeBytes)
    : m_writer(writer), m_beforeWrite(std::move(beforeWrite)), m_ring(std::max<std::size_t>(limitBytes, 1))
{
    m_nWakeBytes = std::min(wakeBytes, m_ring.size() / 2);
    try
    {
        m_thread = std::thread([this] { Run(); });
    }
    catch (const std::system_error&)
    {
        m_bDirect = true;
    }
}

CWriteBehind::~CWriteBehind()
{
    Finish();
}

bool CWriteBehind::WriteOut(const std::uint8_t* data, std::size_t bytes)
{
    if (m_beforeWrite)
        m_beforeWrite();
    return m_writer.Write(data, bytes) >= 0;
}

bool CWriteBehind::WriteDueLocked() const
{
    // Silence stands for sound that did not fit: the ring is full, the disk is wanted at once.
    return !m_segments.empty() &&
           (m_nUsed >= m_nWakeBytes || m_segments.size() > 1 || m_segments.front().silence);
}

bool CWriteBehind::Put(const void* data, std::size_t bytes)
{
    if (m_bDirect)
    {
        // The flag is read by Failed() on other threads; the disk is not waited on under the lock.
        platform::MutexLock lock(m_mutex);
        if (!m_bFailed && bytes > 0)
        {
            lock.Unlock();
            const bool written = WriteOut(static_cast<const std::uint8_t*>(data), bytes);
            lock.Lock();
            if (!written)
                m_bFailed = true;
        }
        return !m_bFailed;
    }
    bool due = false;
    {
        platform::MutexLock lock(m_mutex);
        if (m_bFailed)
            return false;
        if (bytes == 0)
            return true;
        if (bytes <= m_ring.size() - m_nUsed)
        {
            // Into the ring after what it holds, wrapping at its end. The writing thread reads only
            // bytes already counted in m_nUsed, so these never overlap what it writes out.
            const std::size_t tail = (m_nHead + m_nUsed) % m_ring.size();
            const std::size_t first = std::min(bytes, m_ring.size() - tail);
            const auto* source = static_cast<const std::uint8_t*>(data);
            std::memcpy(m_ring.data() + tail, source, first);
            std::memcpy(m_ring.data(), source + first, bytes - first);
            m_nUsed += bytes;
            assert(m_nUsed <= m_ring.size());
            if (!m_segments.empty() && !m_segments.back().silence)
                m_segments.back().bytes += bytes;
            else
                m_segments.push_back({false, bytes});
        }
        else
        {
            m_nLostBytes += bytes;
            if (!m_segments.empty() && m_segments.back().silence)
                m_segments.back().bytes += bytes;
            else
                m_segments.push_back({true, bytes});
        }
        due = WriteDueLocked();
    }
    if (due)
        m_changed.notify_all();
    return true;
}

bool CWriteBehind::Failed() const
{
    platform::MutexLock lock(m_mutex);
    return m_bFailed;
}

std::uint64_t CWriteBehind::LostBytes() const
{
    platform::MutexLock lock(m_mutex);
    return m_nLostBytes;
}

std::size_t CWriteBehind::HeldBytes() const
{
    platform::MutexLock lock(m_mutex);
    return m_nUsed;
}

void CWriteBehind::Finish()
{
    {
        platform::MutexLock lock(m_mutex);
        m_bFinishing = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CWriteBehind::Run()
{
    platform::MutexLock lock(m_mutex);
    // Once woken, everything held is written (what arrives meanwhile too) before it sleeps again.
    bool draining = false;
    for (;;)
    {
        if (m_segments.empty())
            draining = false;
        if (!draining)
        {
            m_changed.wait(lock.Native(),
                           [this]() REQUIRES(m_mutex) { return m_bFinishing || WriteDueLocked(); });
            if (m_segments.empty())
                return;
            draining = true;
        }
        const Segment front = m_segments.front();
        const std::size_t piece = front.silence
                                      ? std::min(front.bytes, kSilence.size())
                                      : std::min({front.bytes, m_ring.size() - m_nHead, kMaxWriteBytes});
        // An empty piece would spin here for good; a head off the ring would write foreign bytes.
        assert(piece > 0 && m_nHead < m_ring.size());
        const std::uint8_t* data = front.silence ? kSilence.data() : m_ring.data() + m_nHead;
        lock.Unlock();
        const bool written = WriteOut(data, piece);
        lock.Lock();
        if (!written)
        {
            // The file takes no more: what is still held has nowhere to go.
            m_bFailed = true;
            m_segments.clear();
            m_nUsed = 0;
            return;
        }
        if (!front.silence)
        {
            assert(piece <= m_nUsed); // only bytes Put counted are written out
            m_nHead = (m_nHead + piece) % m_ring.size();
            m_nUsed -= piece;
        }
        if ((m_segments.front().bytes -= piece) == 0)
            m_segments.pop_front();
    }
}

} // namespace tesmira::audio
