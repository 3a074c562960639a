// The library's fast code against the plain reference transcription: four 60-second noisy-speech
// signals (8 kHz, 16 kHz and 48 kHz mono, 44.1 kHz stereo), processed block by block as the audio
// threads do, must give the same 16-bit samples in every mode.

#include "EnhanceSignals.h"
#include "ReferenceOlvekAlg.h"
#include "audio/BlockSize.h"
#include "enhance/COlvekAlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using tesmira::enhance::COlvekAlg;
using tesmira::enhance::reference::ReferenceOlvekAlg;

struct LongSignal
{
    const char* name;
    std::uint32_t rate;
    int channels;
    std::uint64_t seed;
};

// How each block is processed, by block number.
enum class Mode
{
    NoiseReduction,
    WithAgc,
    Harmonic,
    Mixed
};

struct BitExactCase
{
    LongSignal signal;
    Mode mode;
};

std::string CaseName(const testing::TestParamInfo<BitExactCase>& info)
{
    static const char* const modes[] = {"NoiseReduction", "WithAgc", "Harmonic", "Mixed"};
    return std::string(info.param.signal.name) + "_" + modes[static_cast<int>(info.param.mode)];
}

// Samples per block by the audio threads' block size rule (16-bit samples).
std::size_t BlockSamples(std::uint32_t rate)
{
    return static_cast<std::size_t>(tesmira::audio::BlockSizeForRate(rate) / 2);
}

template <typename Alg>
void ProcessBlock(Alg& alg, Mode mode, std::size_t blockIndex, std::int16_t* block, std::uint32_t count)
{
    switch (mode)
    {
    case Mode::NoiseReduction:
        alg.Apply(block, count, false);
        break;
    case Mode::WithAgc:
        alg.Apply(block, count, true);
        break;
    case Mode::Harmonic:
        alg.HarmonicFilter(block, count, true);
        break;
    case Mode::Mixed:
        // Switching agc on and off, a pass-through harmonic call, and - late - harmonic filtering of
        // chain A alone, after which the two chains' analyses part.
        if (blockIndex % 97 == 50)
            alg.HarmonicFilter(block, count, true);
        else if (blockIndex % 13 == 5)
            alg.HarmonicFilter(block, count, false);
        else
            alg.Apply(block, count, (blockIndex / 7) % 2 == 0);
        break;
    }
}

class EnhanceBitExactTest : public testing::TestWithParam<BitExactCase>
{
};

TEST_P(EnhanceBitExactTest, LibraryMatchesReferenceSampleForSample)
{
    const BitExactCase& c = GetParam();
    tesmira::testdata::NoisySpeechSpec spec;
    spec.sampleRate = c.signal.rate;
    spec.channels = c.signal.channels;
    spec.seconds = 60.0;
    spec.seed = c.signal.seed;
    const std::vector<std::int16_t> input = tesmira::testdata::MakeNoisySpeech(spec);
    ASSERT_EQ(input.size(),
              static_cast<std::size_t>(c.signal.rate) * 60u * static_cast<std::size_t>(c.signal.channels));

    std::vector<std::int16_t> fast = input;
    std::vector<std::int16_t> plain = input;
    COlvekAlg alg(c.signal.rate, 16, 0);
    ReferenceOlvekAlg reference(c.signal.rate, 16, 0);
    const std::size_t block = BlockSamples(c.signal.rate);
    std::size_t changed = 0;
    for (std::size_t at = 0, index = 0; at < input.size(); at += block, ++index)
    {
        const auto count = static_cast<std::uint32_t>(std::min(block, input.size() - at));
        ProcessBlock(alg, c.mode, index, fast.data() + at, count);
        ProcessBlock(reference, c.mode, index, plain.data() + at, count);
        for (std::size_t i = at; i < at + count; ++i)
        {
            ASSERT_EQ(fast[i], plain[i]) << "first difference at sample " << i << " (block " << index << ")";
            changed += fast[i] != input[i] ? 1 : 0;
        }
    }
    // The processing really acted on the signal.
    EXPECT_GT(changed, input.size() / 2);
}

const LongSignal kSignals[] = {
    {"Mono8k", 8000, 1, 11},
    {"Mono16k", 16000, 1, 12},
    {"Mono48k", 48000, 1, 13},
    {"Stereo44k1", 44100, 2, 14},
};

std::vector<BitExactCase> AllCases()
{
    std::vector<BitExactCase> cases;
    for (const LongSignal& s : kSignals)
        for (Mode m : {Mode::NoiseReduction, Mode::WithAgc, Mode::Harmonic, Mode::Mixed})
            cases.push_back({s, m});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(LongSignals, EnhanceBitExactTest, testing::ValuesIn(AllCases()), CaseName);

} // namespace
