#pragma once
// Captured sound between the sound server's fragments and the engine's blocks: a ring of fixed
// capacity, so a consumer that stops taking can never make it grow. When it is full the oldest whole
// frames make room for the new ones (the newest sound is what a recording that resumes needs), and
// the ring counts what it dropped so the loss is never silent.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesmira::platform
{

class CaptureByteRing
{
public:
    // `capacity` is rounded down to whole frames of `frameBytes`.
    CaptureByteRing(std::size_t capacity, std::size_t frameBytes);

    // Appends `bytes` bytes (a copy of `data`, or `fill` bytes when `data` is null: a hole the server
    // reports becomes silence). Returns the bytes of old sound dropped to make room.
    std::size_t Push(const void* data, std::size_t bytes, unsigned char fill);
    // Moves up to `bytes` (whole frames) into `out`; returns how many.
    std::size_t Take(void* out, std::size_t bytes);
    void Clear();

    std::size_t Size() const { return m_size; }
    std::size_t Capacity() const { return m_buffer.size(); }
    std::uint64_t DroppedBytes() const { return m_dropped; }

private:
    void Write(const unsigned char* data, std::size_t bytes, unsigned char fill);

    std::vector<unsigned char> m_buffer;
    std::size_t m_frameBytes;
    std::size_t m_start = 0; // oldest byte
    std::size_t m_size = 0;
    std::uint64_t m_dropped = 0;
};

} // namespace tesmira::platform
