/*
 * Builds the format record from channels, rate and bits, and converts it to and from its byte
 * form. ToBytes and FromBytes use the same offsets, so a field moved in one must move in the other
 * or a record no longer survives the round trip. The bytes are made by shifts, not by copying the
 * struct, which keeps them independent of the host's byte order and padding.
 */
#include "PcmFormat.h"

namespace tesmira::audio
{
namespace
{
void Put16(std::uint8_t* out, std::uint16_t v)
{
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* in)
{
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}
std::uint32_t Get32(const std::uint8_t* in)
{
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
           (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}
} // namespace

// Stereo at 44100 Hz and 16 bits gives 4 bytes per frame and 176400 per second.
PcmFormat::PcmFormat(std::uint16_t channels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample)
    : wFormatTag(kWaveFormatPcm), nChannels(channels), nSamplesPerSec(samplesPerSec),
      nAvgBytesPerSec((bitsPerSample / 8u) * channels * samplesPerSec),
      nBlockAlign(static_cast<std::uint16_t>(channels * (bitsPerSample / 8u))), wBitsPerSample(bitsPerSample),
      cbSize(0)
{
}

PcmFormat PcmFormat::CopyOf(const PcmFormat& source)
{
    PcmFormat copy = source;
    // Only the fixed fields are copied, so a nonzero size would announce extra bytes that do not
    // follow.
    copy.cbSize = 0;
    return copy;
}

std::array<std::uint8_t, kPcmFormatBytes> PcmFormat::ToBytes() const
{
    std::array<std::uint8_t, kPcmFormatBytes> bytes{};
    Put16(&bytes[0], wFormatTag);
    Put16(&bytes[2], nChannels);
    Put32(&bytes[4], nSamplesPerSec);
    Put32(&bytes[8], nAvgBytesPerSec);
    Put16(&bytes[12], nBlockAlign);
    Put16(&bytes[14], wBitsPerSample);
    Put16(&bytes[16], cbSize);
    return bytes;
}

// Needs 18 readable bytes; the derived fields are taken as stored, not recomputed.
PcmFormat PcmFormat::FromBytes(const std::uint8_t* bytes)
{
    PcmFormat format;
    format.wFormatTag = Get16(&bytes[0]);
    format.nChannels = Get16(&bytes[2]);
    format.nSamplesPerSec = Get32(&bytes[4]);
    format.nAvgBytesPerSec = Get32(&bytes[8]);
    format.nBlockAlign = Get16(&bytes[12]);
    format.wBitsPerSample = Get16(&bytes[14]);
    format.cbSize = Get16(&bytes[16]);
    return format;
}

} // namespace tesmira::audio
