#include "SixteenBitSamples.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace tesmira::audio
{
namespace
{
std::size_t WidthOf(SampleKind kind)
{
    switch (kind)
    {
    case SampleKind::Signed24:
        return 3;
    case SampleKind::Signed32:
    case SampleKind::Float32:
        return 4;
    default:
        return 0;
    }
}

// The 24-bit bytes 56 34 12 give 0x1234; the low byte is cut off, not rounded.
std::int16_t FromTopBytes(const std::uint8_t* sample, std::size_t width)
{
    // The two most significant bytes of a little-endian sample.
    return static_cast<std::int16_t>(sample[width - 2] | (sample[width - 1] << 8));
}

std::int16_t FromFloat(const std::uint8_t* sample)
{
    float value = 0.0f;
    // Copied bytewise because a sample inside a byte buffer need not be aligned for a float.
    std::memcpy(&value, sample, sizeof value);
    // Not-a-number would pass both limit checks below and reach an integer cast with no defined
    // result.
    if (std::isnan(value))
        return 0;
    // 0.5 becomes 16384; 1.0 becomes 32768 and is clipped to 32767.
    const double scaled = std::floor(static_cast<double>(value) * 32768.0 + 0.5);
    if (scaled > 32767.0)
        return 32767;
    if (scaled < -32767.0)
        return -32767;
    return static_cast<std::int16_t>(scaled);
}
} // namespace

bool IsWideSample(SampleKind kind)
{
    return WidthOf(kind) != 0;
}

std::size_t ToSixteenBit(const std::uint8_t* data, std::size_t bytes, SampleKind kind, std::int16_t* out)
{
    const std::size_t width = WidthOf(kind);
    if (width == 0)
        return 0;
    // Bytes left over after the last whole sample are ignored.
    const std::size_t count = bytes / width;
    for (std::size_t i = 0; i < count; ++i, data += width)
        out[i] = kind == SampleKind::Float32 ? FromFloat(data) : FromTopBytes(data, width);
    return count;
}

void FromSixteenBit(const std::int16_t* samples, std::size_t count, SampleKind kind, std::uint8_t* data)
{
    // 8- and 16-bit samples have no width here: `width - 2` below would run off the buffer.
    assert(IsWideSample(kind));
    const std::size_t width = WidthOf(kind);
    for (std::size_t i = 0; i < count; ++i, data += width)
    {
        if (kind == SampleKind::Float32)
        {
            const float value = static_cast<float>(samples[i]) / 32768.0f;
            std::memcpy(data, &value, sizeof value);
            continue;
        }
        const auto bits = static_cast<std::uint16_t>(samples[i]);
        std::memset(data, 0, width - 2);
        data[width - 2] = static_cast<std::uint8_t>(bits & 0xFF);
        data[width - 1] = static_cast<std::uint8_t>(bits >> 8);
    }
}

} // namespace tesmira::audio
