#pragma once
// The PCM format record: the layout of the desktop's WAVEFORMATEX. It opens devices and it is the
// first 18 bytes of a WAV file's format chunk.

#include <array>
#include <cstdint>

namespace tesmira::audio
{

inline constexpr std::uint16_t kWaveFormatPcm = 1;
inline constexpr std::uint16_t kWaveFormatIeeeFloat = 3;
inline constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;
inline constexpr std::size_t kPcmFormatBytes = 18;

struct PcmFormat
{
    std::uint16_t wFormatTag = kWaveFormatPcm;
    std::uint16_t nChannels = 1;
    std::uint32_t nSamplesPerSec = 11025;
    std::uint32_t nAvgBytesPerSec = 22050;
    std::uint16_t nBlockAlign = 2;
    std::uint16_t wBitsPerSample = 16;
    std::uint16_t cbSize = 0;

    PcmFormat() = default;
    // A PCM record from channels, rate and bits; the derived fields use integer division.
    PcmFormat(std::uint16_t channels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample);

    // A field-by-field copy whose extra size is 0, whatever the source held.
    static PcmFormat CopyOf(const PcmFormat& source);

    // The 18 little-endian bytes of the record, and the record read back from them.
    std::array<std::uint8_t, kPcmFormatBytes> ToBytes() const;
    static PcmFormat FromBytes(const std::uint8_t* bytes);

    [[nodiscard]] friend bool operator==(const PcmFormat&, const PcmFormat&) = default;
};

} // namespace tesmira::audio
