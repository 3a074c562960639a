#pragma once
// Deterministic noisy speech-like test signals for the enhancement: voiced syllables (a glottal
// pulse train through three formant resonators, with a gliding pitch), unvoiced hiss bursts,
// pauses of varying length, all over steady coloured background noise and a little mains hum.
// The same arguments always give the same samples; nothing depends on the machine or the time.

#include <cstdint>
#include <vector>

namespace tesmira::testdata
{

struct NoisySpeechSpec
{
    std::uint32_t sampleRate = 16000;
    int channels = 1;
    double seconds = 60.0;
    std::uint64_t seed = 1;
    double speechPeak = 9000.0; // typical loudest syllable
    double noiseLevel = 300.0;  // background noise, RMS
};

// Interleaved 16-bit samples, sampleRate × seconds frames of `channels` samples each.
std::vector<std::int16_t> MakeNoisySpeech(const NoisySpeechSpec& spec);

} // namespace tesmira::testdata
