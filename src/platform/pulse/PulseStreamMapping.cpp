/*
 * Turns a wave format and times in milliseconds into the sample layout and byte sizes a record or
 * playback stream is opened with.
 */
#include "PulseStreamMapping.h"

#include <algorithm>

namespace tesmira::platform
{
namespace
{
// The server converts whatever the stream carries to what its device plays or records.
PulseSampleFormat SampleFormatOf(const WaveDeviceFormat& format)
{
    switch (format.bitsPerSample)
    {
    case 8:
        return PulseSampleFormat::U8;
    case 24:
        return PulseSampleFormat::S24LE;
    case 32:
        return format.floatSamples ? PulseSampleFormat::Float32LE : PulseSampleFormat::S32LE;
    // 16 bits, and whatever depth has no case above; PulseStreamDevice::Open refuses unsupported
    // formats before asking for a layout.
    default:
        return PulseSampleFormat::S16LE;
    }
}

PulseStreamLayout SamplesOf(const WaveDeviceFormat& format)
{
    PulseStreamLayout layout;
    layout.sampleFormat = SampleFormatOf(format);
    layout.rate = format.samplesPerSec;
    layout.channels = static_cast<std::uint8_t>(format.channels);
    return layout;
}
} // namespace

std::uint32_t PulseBytesFor(const WaveDeviceFormat& format, unsigned milliseconds)
{
    // Multiplied in 64 bits so the product cannot wrap, then rounded down to whole frames: 44100
    // Hz for 128 ms gives 5644 frames, 22576 bytes at 4 bytes each.
    const std::uint64_t frames = std::uint64_t{format.samplesPerSec} * milliseconds / 1000;
    // At least one frame, so a tiny time never asks for zero bytes.
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(frames, 1) * format.FrameBytes());
}

PulseStreamLayout PulseRecordLayout(const WaveDeviceFormat& format, unsigned fragmentMs)
{
    PulseStreamLayout layout = SamplesOf(format);
    layout.fragsize = PulseBytesFor(format, fragmentMs);
    return layout;
}

PulseStreamLayout PulsePlaybackLayout(const WaveDeviceFormat& format, unsigned bufferMs, unsigned fragmentMs)
{
    PulseStreamLayout layout = SamplesOf(format);
    layout.tlength = PulseBytesFor(format, bufferMs);
    layout.minreq = PulseBytesFor(format, fragmentMs);
    // Playback starts once one fragment is queued, not the whole buffer.
    layout.prebuf = layout.minreq;
    return layout;
}

} // namespace tesmira::platform
