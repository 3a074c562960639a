#pragma once
// What a stream of ours asks of the sound server, from the engine's format: the samples it carries
// and its buffer. A capture stream asks for fragments of a given length; a playback stream for a
// target length, and requests and a start level of one fragment. Pure: no libpulse here, so the
// layouts are tested with tables; PulseServerStream hands them to the server.

#include "platform/WaveDeviceFormat.h"

#include <cstdint>

namespace tesmira::platform
{

// The sample formats of the engine's formats, as the server names them (PA_SAMPLE_…).
enum class PulseSampleFormat
{
    U8,
    S16LE,
    S24LE, // three bytes a sample, packed
    S32LE,
    Float32LE,
};

// A buffer length the server chooses itself (libpulse's (uint32_t)-1).
inline constexpr std::uint32_t kPulseServerChooses = static_cast<std::uint32_t>(-1);

// A stream's samples and buffer. Its channels are in the WAVE_FORMAT_EXTENSIBLE order of that many
// channels, as in a WAV file.
struct PulseStreamLayout
{
    PulseSampleFormat sampleFormat = PulseSampleFormat::S16LE;
    std::uint32_t rate = 0;
    std::uint8_t channels = 0;
    // In bytes, as pa_buffer_attr has them.
    std::uint32_t maxlength = kPulseServerChooses;
    std::uint32_t tlength = kPulseServerChooses;
    std::uint32_t prebuf = kPulseServerChooses;
    std::uint32_t minreq = kPulseServerChooses;
    std::uint32_t fragsize = kPulseServerChooses;

    [[nodiscard]] friend bool operator==(const PulseStreamLayout&, const PulseStreamLayout&) = default;
};

// The whole frames of `format` that last `milliseconds` (rounded down), in bytes; never less than
// one frame.
std::uint32_t PulseBytesFor(const WaveDeviceFormat& format, unsigned milliseconds);

// A record stream in `format` that the server sends fragments of `fragmentMs` (the rest is the
// server's choice). `format` is one IsSupported accepts.
PulseStreamLayout PulseRecordLayout(const WaveDeviceFormat& format, unsigned fragmentMs);

// A playback stream in `format` that the server keeps `bufferMs` of, asks for `fragmentMs` at a
// time, and starts playing once one such fragment is there (a short file is not held back).
PulseStreamLayout PulsePlaybackLayout(const WaveDeviceFormat& format, unsigned bufferMs, unsigned fragmentMs);

} // namespace tesmira::platform
