#pragma once
// The PCM format a wave device is opened in: interleaved linear samples, little-endian: 8-bit
// unsigned, 16-, 24- (three bytes each) or 32-bit signed integers, or 32-bit IEEE floats. The audio
// layer builds it from its PCM format record; a backend whose hardware wants another sample format
// converts (ALSA's plug layer, the sound server).

#include <cstdint>

namespace tesmira::platform
{

struct WaveDeviceFormat
{
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSec = 16000;
    std::uint16_t bitsPerSample = 16;
    // 32-bit samples are IEEE floats rather than integers.
    bool floatSamples = false;

    std::uint32_t FrameBytes() const { return channels * (bitsPerSample / 8u); }
    std::uint32_t BytesPerSecond() const { return FrameBytes() * samplesPerSec; }
    // Channels 1..8, a positive rate and 8, 16, 24 or 32-bit integers or 32-bit floats: what every
    // backend accepts.
    [[nodiscard]] bool IsSupported() const
    {
        const bool sampleSupported = floatSamples ? bitsPerSample == 32
                                                  : (bitsPerSample == 8 || bitsPerSample == 16 ||
                                                     bitsPerSample == 24 || bitsPerSample == 32);
        return channels >= 1 && channels <= 8 && samplesPerSec > 0 && sampleSupported;
    }

    [[nodiscard]] friend bool operator==(const WaveDeviceFormat&, const WaveDeviceFormat&) = default;
};

} // namespace tesmira::platform
