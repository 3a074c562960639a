/*
 * Keeps the gathered samples contiguous and in order of arrival, oldest at index 0. Both append
 * calls come down to a byte pointer and a sample count for one routine, which drops the oldest
 * samples before it copies.
 */
#include "CWaveformBuffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace tesmira::display
{

CWaveformBuffer::CWaveformBuffer() : m_samples(kCapacity, 0) {}

void CWaveformBuffer::Append(const std::int16_t* samples, int count)
{
    if (samples != nullptr && count > 0)
        AppendSamples(reinterpret_cast<const char*>(samples), count);
}

void CWaveformBuffer::AppendBlock(const void* block, int bytes)
{
    // Blocks are byte buffers with no alignment promise: the samples are copied out, not cast.
    if (block != nullptr && bytes >= 2)
        AppendSamples(static_cast<const char*>(block), bytes / 2);
}

void CWaveformBuffer::AppendSamples(const char* bytes, int count)
{
    assert(count > 0); // the two Append calls drop empty blocks
    constexpr std::size_t kSampleBytes = sizeof(std::int16_t);
    if (count >= kCapacity)
    {
        std::memcpy(m_samples.data(), bytes + kSampleBytes * static_cast<std::size_t>(count - kCapacity),
                    kSampleBytes * kCapacity);
        m_count = kCapacity;
        return;
    }
    // With 23000 held and 2000 arriving, overflow is 1000: 22000 samples move to the front and the
    // count ends at 24000. As count is below kCapacity here, overflow stays below m_count.
    const int overflow = m_count + count - kCapacity;
    if (overflow > 0)
    {
        std::memmove(m_samples.data(), m_samples.data() + overflow,
                     kSampleBytes * static_cast<std::size_t>(m_count - overflow));
        m_count -= overflow;
    }
    std::memcpy(m_samples.data() + m_count, bytes, kSampleBytes * static_cast<std::size_t>(count));
    m_count += count;
    assert(m_count > 0 && m_count <= kCapacity);
}

bool CWaveformBuffer::HandOverDue(int displayTime) const
{
    // Integer division: at position 500, 999 samples give 1 and 1000 give 2. A position below 1
    // counts as 1, which avoids dividing by zero.
    return m_count / std::max(displayTime, 1) >= 2;
}

} // namespace tesmira::display
