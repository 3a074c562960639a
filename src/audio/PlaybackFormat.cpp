#include "PlaybackFormat.h"

#include <algorithm>
#include <limits>

namespace tesmira::audio
{
namespace
{
// The extensible format's extra bytes: valid bits (2), channel mask (4), then the sub-format GUID,
// whose first two bytes are the plain format tag it stands for.
constexpr std::size_t kSubFormatTagOffset = 6;
} // namespace

std::uint16_t EffectiveFormatTag(const CWaveFileReader& reader)
{
    const auto& extra = reader.ExtraFormatBytes();
    // Both tag bytes must be present, so at least 8 extra bytes are needed; with fewer the
    // extensible tag itself is returned, which PlaysAsStored rejects.
    if (reader.FormatTag() == kWaveFormatExtensible && extra.size() >= kSubFormatTagOffset + 2)
        return static_cast<std::uint16_t>(extra[kSubFormatTagOffset] | (extra[kSubFormatTagOffset + 1] << 8));
    return reader.FormatTag();
}

bool PlaysAsStored(const CWaveFileReader& reader)
{
    const std::uint16_t bits = reader.BitsPerSample();
    switch (EffectiveFormatTag(reader))
    {
    case kWaveFormatPcm:
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case kWaveFormatIeeeFloat:
        return bits == 32;
    default:
        return false;
    }
}

SampleKind SampleKindOf(const CWaveFileReader& reader)
{
    switch (reader.BitsPerSample())
    {
    case 8:
        return SampleKind::Unsigned8;
    case 16:
        return SampleKind::Signed16;
    case 24:
        return SampleKind::Signed24;
    case 32:
        return EffectiveFormatTag(reader) == kWaveFormatIeeeFloat ? SampleKind::Float32
                                                                  : SampleKind::Signed32;
    default:
        return SampleKind::Other;
    }
}

PcmFormat PlaybackDeviceFormat(const CWaveFileReader& reader)
{
    PcmFormat format(reader.Channels(), reader.SamplesPerSec(), reader.BitsPerSample());
    if (SampleKindOf(reader) == SampleKind::Float32)
        format.wFormatTag = kWaveFormatIeeeFloat;
    return format;
}

std::uint32_t PositionFrameBytes(std::uint16_t channels, std::uint16_t bitsPerSample)
{
    return std::uint32_t{channels} * std::max(1u, (std::uint32_t{bitsPerSample} + 7u) / 8u);
}

std::uint64_t PositionFrameCount(const CWaveFileReader& reader)
{
    const std::uint32_t frameBytes = PositionFrameBytes(reader.Channels(), reader.BitsPerSample());
    return frameBytes == 0 ? 0 : reader.DataSize() / frameBytes;
}

std::uint64_t PositionUnitFrames(std::uint64_t frames)
{
    constexpr std::uint64_t kLargest = std::numeric_limits<std::int32_t>::max();
    return frames <= kLargest ? 1 : (frames + kLargest - 1) / kLargest;
}

int PositionUnits(std::uint64_t frames)
{
    return static_cast<int>(frames / PositionUnitFrames(frames));
}

int WholeFrameBytes(int blockSize, std::uint32_t frameBytes)
{
    // A zero frame would divide by zero, and one larger than the block would round down to no
    // bytes at all.
    if (frameBytes == 0 || frameBytes > static_cast<std::uint32_t>(blockSize))
        return blockSize;
    // With 4096 bytes and 6-byte frames the remainder is 4, leaving 4092.
    return blockSize - static_cast<int>(static_cast<std::uint32_t>(blockSize) % frameBytes);
}

} // namespace tesmira::audio
