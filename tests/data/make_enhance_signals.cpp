// Writes one generated noisy-speech signal as a 16-bit PCM WAV file:
//   tesmira_make_enhance_signals OUT.wav RATE CHANNELS SECONDS [SEED]
#include "EnhanceSignals.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace
{

// Writes the lowest byte first whatever the machine's byte order, as WAV requires: 16000 (0x3E80)
// in 4 bytes becomes 80 3E 00 00.
void PutLE(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf(stderr, "usage: %s OUT.wav RATE CHANNELS SECONDS [SEED]\n", argv[0]);
        return 2;
    }
    tesmira::testdata::NoisySpeechSpec spec;
    spec.sampleRate = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    spec.channels = std::atoi(argv[3]);
    spec.seconds = std::atof(argv[4]);
    if (argc > 5)
        spec.seed = std::strtoull(argv[5], nullptr, 10);
    // Text that is no number parses as 0 and is refused here too. The negated comparison also
    // catches a NaN length, which "<= 0.0" would let through.
    if (spec.sampleRate == 0 || spec.channels < 1 || spec.channels > 8 || !(spec.seconds > 0.0))
    {
        std::fprintf(stderr, "make_enhance_signals: bad rate, channels or length\n");
        return 2;
    }
    const auto samples = tesmira::testdata::MakeNoisySpeech(spec);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    const auto channels = static_cast<std::uint32_t>(spec.channels);

    std::ofstream out(argv[1], std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data header make 36.
    PutLE(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    PutLE(out, 16, 4);
    PutLE(out, 1, 2); // PCM
    PutLE(out, channels, 2);
    PutLE(out, spec.sampleRate, 4);
    // Bytes per second, then bytes per frame: 16000 Hz stereo gives 64000 and 4.
    PutLE(out, spec.sampleRate * channels * 2, 4);
    PutLE(out, channels * 2, 2);
    PutLE(out, 16, 2);
    out.write("data", 4);
    PutLE(out, dataBytes, 4);
    for (std::int16_t s : samples)
        PutLE(out, static_cast<std::uint16_t>(s), 2);
    // Closing before the check brings out a failure of the last flush; a failed open is also still
    // visible in the stream's state.
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "make_enhance_signals: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
