#include "CaptureByteRing.h"

#include <algorithm>
#include <cstring>

namespace tesmira::platform
{

CaptureByteRing::CaptureByteRing(std::size_t capacity, std::size_t frameBytes)
    : m_buffer(capacity - capacity % std::max<std::size_t>(frameBytes, 1)),
      m_frameBytes(std::max<std::size_t>(frameBytes, 1))
{
}

void CaptureByteRing::Clear()
{
    // The running total in m_dropped is kept.
    m_start = 0;
    m_size = 0;
}

std::size_t CaptureByteRing::Push(const void* data, std::size_t bytes, unsigned char fill)
{
    const auto* in = static_cast<const unsigned char*>(data);
    const std::size_t capacity = m_buffer.size();
    // A capacity of 0 would make the modulo operations below divide by zero.
    if (capacity == 0)
    {
        m_dropped += bytes;
        return bytes;
    }
    std::size_t dropped = 0;
    // More than the whole ring at once: only its newest part can stay.
    if (bytes > capacity)
    {
        const std::size_t skip = bytes - capacity;
        // With capacity 8, 4 bytes stored and 12 pushed, 4 + 4 are dropped.
        dropped += skip + m_size;
        if (in != nullptr)
            in += skip;
        bytes = capacity;
        Clear();
    }
    const std::size_t free = capacity - m_size;
    if (bytes > free)
    {
        std::size_t make = bytes - free;
        // Rounds up to whole frames: with 4-byte frames, 6 becomes 8 and 8 stays 8.
        make += (m_frameBytes - make % m_frameBytes) % m_frameBytes;
        make = std::min(make, m_size);
        m_start = (m_start + make) % capacity;
        m_size -= make;
        dropped += make;
    }
    Write(in, std::min(bytes, capacity - m_size), fill);
    m_dropped += dropped;
    return dropped;
}

void CaptureByteRing::Write(const unsigned char* data, std::size_t bytes, unsigned char fill)
{
    const std::size_t capacity = m_buffer.size();
    std::size_t at = (m_start + m_size) % capacity;
    std::size_t left = bytes;
    while (left > 0)
    {
        // Stops at the buffer's end: with capacity 8, 4 bytes written at 6 go in as 2 and 2.
        const std::size_t run = std::min(left, capacity - at);
        // Null data stores the fill byte, so the stretch keeps its length.
        if (data != nullptr)
        {
            std::memcpy(m_buffer.data() + at, data, run);
            data += run;
        }
        else
        {
            std::memset(m_buffer.data() + at, fill, run);
        }
        at = (at + run) % capacity;
        left -= run;
    }
    m_size += bytes;
}

std::size_t CaptureByteRing::Take(void* out, std::size_t bytes)
{
    const std::size_t capacity = m_buffer.size();
    std::size_t take = std::min(bytes, m_size);
    // An incomplete frame stays stored for a later call.
    take -= take % m_frameBytes;
    auto* to = static_cast<unsigned char*>(out);
    std::size_t left = take;
    while (left > 0)
    {
        const std::size_t run = std::min(left, capacity - m_start);
        std::memcpy(to, m_buffer.data() + m_start, run);
        to += run;
        m_start = (m_start + run) % capacity;
        left -= run;
    }
    m_size -= take;
    if (m_size == 0)
        m_start = 0;
    return take;
}

} // namespace tesmira::platform
