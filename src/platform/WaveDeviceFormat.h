#pragma once
// The PCM format a wave device is opened in: interleaved linear PCM, 8-bit unsigned or 16-bit
// signed little-endian samples. The audio layer builds it from its PCM format record.

#include <cstdint>

namespace tesmira::platform
{

struct WaveDeviceFormat
{
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSec = 16000;
    std::uint16_t bitsPerSample = 16;

    std::uint32_t FrameBytes() const { return channels * (bitsPerSample / 8u); }
    std::uint32_t BytesPerSecond() const { return FrameBytes() * samplesPerSec; }
    // Channels 1..8, a positive rate and 8 or 16 bits: what every backend accepts.
    bool IsSupported() const
    {
        return channels >= 1 && channels <= 8 && samplesPerSec > 0 && (bitsPerSample == 8 || bitsPerSample == 16);
    }

    friend bool operator==(const WaveDeviceFormat&, const WaveDeviceFormat&) = default;
};

} // namespace tesmira::platform
