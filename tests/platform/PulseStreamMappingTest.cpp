// What a stream asks of the sound server, from the engine's format: its samples as the server names
// them, and a buffer of whole frames for the milliseconds the device wants (never less than one
// frame), leaving everything else to the server.

#include "platform/pulse/PulseStreamMapping.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmira::platform
{

// Read on a failure instead of the struct's bytes.
void PrintTo(const PulseStreamLayout& layout, std::ostream* out)
{
    *out << "{format " << static_cast<int>(layout.sampleFormat) << ", " << layout.rate << " Hz, "
         << int{layout.channels} << " ch, maxlength " << layout.maxlength << ", tlength " << layout.tlength
         << ", prebuf " << layout.prebuf << ", minreq " << layout.minreq << ", fragsize " << layout.fragsize
         << "}";
}

namespace
{

WaveDeviceFormat Format(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, bool floats = false)
{
    WaveDeviceFormat format;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.bitsPerSample = bits;
    format.floatSamples = floats;
    return format;
}

PulseStreamLayout Samples(PulseSampleFormat sampleFormat, std::uint32_t rate, std::uint8_t channels)
{
    PulseStreamLayout layout;
    layout.sampleFormat = sampleFormat;
    layout.rate = rate;
    layout.channels = channels;
    return layout;
}

TEST(PulseStreamMapping, RecordStreamsCarryTheFormatAndAskOnlyForFragmentsOfWholeFrames)
{
    struct Case
    {
        const char* what;
        WaveDeviceFormat format;
        unsigned fragmentMs;
        PulseStreamLayout samples;
        std::uint32_t fragsize;
    };
    const Case cases[] = {
        // A recording: two of the engine's 1024-sample blocks, or one (each side of the far end).
        {"recording", Format(1, 16000, 16), 128, Samples(PulseSampleFormat::S16LE, 16000, 1), 4096},
        {"far end side", Format(1, 16000, 16), 64, Samples(PulseSampleFormat::S16LE, 16000, 1), 2048},
        // 5644.8 frames: whole frames only, so no fragment ends inside a frame.
        {"CD stereo", Format(2, 44100, 16), 128, Samples(PulseSampleFormat::S16LE, 44100, 2), 5644 * 4},
        {"8-bit", Format(1, 11025, 8), 64, Samples(PulseSampleFormat::U8, 11025, 1), 705},
        {"24-bit packed", Format(2, 48000, 24), 128, Samples(PulseSampleFormat::S24LE, 48000, 2), 6144 * 6},
        {"32-bit integers", Format(6, 96000, 32), 64, Samples(PulseSampleFormat::S32LE, 96000, 6), 6144 * 24},
        {"32-bit floats", Format(1, 48000, 32, true), 128, Samples(PulseSampleFormat::Float32LE, 48000, 1),
         24576},
        {"eight channels", Format(8, 8000, 8), 128, Samples(PulseSampleFormat::U8, 8000, 8), 8192},
        // Less than a frame's time is still one frame: the server is never asked for nothing.
        {"slow rate", Format(2, 10, 16), 64, Samples(PulseSampleFormat::S16LE, 10, 2), 4},
        {"no time", Format(1, 16000, 16), 0, Samples(PulseSampleFormat::S16LE, 16000, 1), 2},
    };
    for (const Case& c : cases)
    {
        PulseStreamLayout expected = c.samples;
        expected.fragsize = c.fragsize;
        EXPECT_EQ(PulseRecordLayout(c.format, c.fragmentMs), expected) << c.what;
    }
}

TEST(PulseStreamMapping, PlaybackStreamsKeepTheirBufferAndAskAndStartAtOneFragment)
{
    struct Case
    {
        const char* what;
        WaveDeviceFormat format;
        unsigned bufferMs;
        unsigned fragmentMs;
        PulseStreamLayout samples;
        std::uint32_t tlength;
        std::uint32_t fragment; // requests and the start level
    };
    const Case cases[] = {
        {"recording played back", Format(1, 16000, 16), 384, 128, Samples(PulseSampleFormat::S16LE, 16000, 1),
         12288, 4096},
        // 16934.4 and 5644.8 frames.
        {"CD stereo", Format(2, 44100, 16), 384, 128, Samples(PulseSampleFormat::S16LE, 44100, 2), 16934 * 4,
         5644 * 4},
        {"8-bit", Format(1, 8000, 8), 384, 128, Samples(PulseSampleFormat::U8, 8000, 1), 3072, 1024},
        {"24-bit packed", Format(2, 48000, 24), 384, 128, Samples(PulseSampleFormat::S24LE, 48000, 2),
         18432 * 6, 6144 * 6},
        {"slow rate", Format(1, 2, 16), 384, 128, Samples(PulseSampleFormat::S16LE, 2, 1), 2, 2},
    };
    for (const Case& c : cases)
    {
        PulseStreamLayout expected = c.samples;
        expected.tlength = c.tlength;
        expected.minreq = c.fragment;
        expected.prebuf = c.fragment;
        EXPECT_EQ(PulsePlaybackLayout(c.format, c.bufferMs, c.fragmentMs), expected) << c.what;
    }
}

} // namespace
} // namespace tesmira::platform
