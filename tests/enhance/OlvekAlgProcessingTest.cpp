// The algorithm object on PCM: the step driver (short blocks, tails, rounding), noise reduction of a
// steady tone, the automatic gain falling and relaxing, the harmonic filter's figures, and
// determinism.

#include "ReferenceOlvekAlg.h"
#include "SignalMeasure.h"
#include "enhance/COlvekAlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{

using tesmira::enhance::COlvekAlg;
using tesmira::enhance::test::Peak;
using tesmira::enhance::test::Rms;
using tesmira::enhance::test::ToneSamples;

// The fixed seed keeps the samples the same from run to run. The amplitude must not exceed 32767,
// or the narrowing cast would change values.
std::vector<std::int16_t> RandomSamples(std::size_t count, int amplitude, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-amplitude, amplitude);
    std::vector<std::int16_t> samples(count);
    for (auto& s : samples)
        s = static_cast<std::int16_t>(value(random));
    return samples;
}

TEST(OlvekAlgDriverTest, BlockShorterThanAStepComesBackUnchanged)
{
    COlvekAlg alg(16000, 16, 0); // H = 16
    std::vector<std::int16_t> samples = RandomSamples(15, 20000, 1);
    // The clip stage would turn -32768 into -32767, so its survival shows that the short block
    // skipped rounding and clipping as well as filtering.
    samples[0] = -32768;
    const std::vector<std::int16_t> original = samples;
    EXPECT_EQ(alg.Apply(samples.data(), 15, true), 1);
    EXPECT_EQ(alg.HarmonicFilter(samples.data(), 15, true), 1);
    EXPECT_EQ(samples, original);
}

// Matching the reference would also succeed if both left the data as it was, so the last check
// asks that the first 1000 samples differ from the input.
TEST(OlvekAlgDriverTest, SamplesAfterTheLastWholeStepAreLeftAlone)
{
    // 1003 samples at 8000 Hz: 125 steps of 8, and a tail of 3.
    const std::vector<std::int16_t> input = RandomSamples(1003, 8000, 2);
    std::vector<std::int16_t> samples = input;
    std::vector<std::int16_t> plain = input;
    COlvekAlg alg(8000, 16, 0);
    tesmira::enhance::reference::ReferenceOlvekAlg reference(8000, 16, 0);
    EXPECT_EQ(alg.Apply(samples.data(), 1003, false), 1);
    reference.Apply(plain.data(), 1003, false);
    EXPECT_EQ(samples, plain);
    EXPECT_EQ(std::vector<std::int16_t>(samples.end() - 3, samples.end()),
              std::vector<std::int16_t>(input.end() - 3, input.end()));
    EXPECT_NE(std::vector<std::int16_t>(samples.begin(), samples.begin() + 1000),
              std::vector<std::int16_t>(input.begin(), input.begin() + 1000));
}

// The reference uses steps of 32 samples at 44100 Hz, so 4101 samples make 128 whole steps and a
// tail of 5. RandomSamples cannot yield -32768 here, so index 10 is the one value in the whole
// steps that the symmetric clip changes.
TEST(OlvekAlgDriverTest, DisabledHarmonicFilterOnlyRoundsAndClips)
{
    std::vector<std::int16_t> samples = RandomSamples(4096 + 5, 32767, 3);
    samples[10] = -32768;
    samples[4096 + 2] = -32768; // in the tail: untouched
    std::vector<std::int16_t> expected = samples;
    expected[10] = -32767;
    COlvekAlg alg(44100, 16, 0);
    EXPECT_EQ(alg.HarmonicFilter(samples.data(), static_cast<std::uint32_t>(samples.size()), false), 1);
    EXPECT_EQ(samples, expected);
}

TEST(OlvekAlgDriverTest, EightBitClipLevelLimitsTheOutput)
{
    COlvekAlg alg(8000, 8, 0);
    std::vector<std::int16_t> samples = {1000, -1000, 5, -5, 127, -128, 300, 0};
    alg.HarmonicFilter(samples.data(), 8, false);
    EXPECT_EQ(samples, (std::vector<std::int16_t>{127, -127, 5, -5, 127, -127, 127, 0}));
}

class OlvekAlgStreamTest : public testing::TestWithParam<std::uint32_t>
{
};

// Silence keeps the level at 0 and drives the smoothed magnitudes towards 0, the values the gain
// formulas divide by. The rounds share one object, with agc on in the first round and off in the
// next two.
TEST_P(OlvekAlgStreamTest, ZerosGiveZerosInEveryMode)
{
    const std::uint32_t rate = GetParam();
    COlvekAlg alg(rate, 16, 0);
    std::vector<std::int16_t> samples(rate, 0); // one second
    for (int round = 0; round < 3; ++round)
    {
        alg.Apply(samples.data(), rate / 3, round == 0);
        alg.HarmonicFilter(samples.data() + rate / 3, rate / 3, true);
    }
    for (std::int16_t s : samples)
        ASSERT_EQ(s, 0);
}

TEST_P(OlvekAlgStreamTest, TwoObjectsAndAnyWholeStepBlockingAgree)
{
    const std::uint32_t rate = GetParam();
    const std::vector<std::int16_t> input = RandomSamples(rate * 2, 3000, 4);
    COlvekAlg first(rate, 16, 0);
    COlvekAlg second(rate, 16, 0);
    std::vector<std::int16_t> a = input;
    std::vector<std::int16_t> b = input;
    // One object in blocks of the block size rule, the other in blocks of varying whole steps.
    const std::uint32_t step = static_cast<std::uint32_t>(first.StepLength());
    for (std::size_t at = 0; at < a.size(); at += 1024)
        first.Apply(a.data() + at, static_cast<std::uint32_t>(std::min<std::size_t>(1024, a.size() - at)),
                    true);
    std::size_t at = 0;
    // The step count runs from 1 to 37 and starts again. Blocks must be whole steps because a tail
    // is skipped, not carried into the next call; 1024 is a multiple of 8, 16 and 32, so the first
    // object obeys this too.
    for (std::uint32_t steps = 1; at < b.size(); steps = steps % 37 + 1)
    {
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(steps * step, b.size() - at));
        second.Apply(b.data() + at, count, true);
        at += count;
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(first.AutomaticGain(), second.AutomaticGain());
}

// In the reference these rates select 16, 32 and 64 bands, one for each outcome of its rate rule.
INSTANTIATE_TEST_SUITE_P(Rates, OlvekAlgStreamTest, testing::Values(8000u, 16000u, 48000u));

struct ToneCase
{
    bool agc;
    double amplitude;
};

class OlvekAlgSteadyToneTest : public testing::TestWithParam<ToneCase>
{
};

TEST_P(OlvekAlgSteadyToneTest, BandCentreToneIsTreatedAsNoise)
{
    // 1125 Hz is the centre of band 4 at 8000 Hz: one band never makes speech, so the gain stays 1
    // and the tone comes out at chain B's floor (0.05) or, with agc, at chain A's (0.5).
    const ToneCase& c = GetParam();
    COlvekAlg alg(8000, 16, 0);
    std::vector<std::int16_t> samples = ToneSamples(1125.0, 8000.0, 1000.0, 512 * 48);
    for (std::size_t at = 0; at < samples.size(); at += 512)
    {
        alg.Apply(samples.data() + at, 512, c.agc);
        // The reference needs four bands for speech at this rate, so the gain cannot rise from 1,
        // and the tone's level is too low to pull it down. A gain of 1 makes the agc mix take
        // chain A alone.
        ASSERT_EQ(alg.AutomaticGain(), 1.0);
    }
    EXPECT_NEAR(Peak(samples, 8000, samples.size()), c.amplitude, c.amplitude * 0.03);
    // From the start, once the bank's delay of 7M samples has passed.
    EXPECT_NEAR(Peak(samples, 112 + 16, 400), c.amplitude, c.amplitude * 0.05);
}

INSTANTIATE_TEST_SUITE_P(Agc, OlvekAlgSteadyToneTest,
                         testing::Values(ToneCase{false, 51.0}, ToneCase{true, 507.0}));

// Steps of H samples, one at a time, recording the gain after each.
std::vector<double> GainPerStep(COlvekAlg& alg, std::vector<std::int16_t>& samples)
{
    std::vector<double> gains;
    const auto step = static_cast<std::size_t>(alg.StepLength());
    for (std::size_t at = 0; at + step <= samples.size(); at += step)
    {
        alg.Apply(samples.data() + at, static_cast<std::uint32_t>(step), true);
        gains.push_back(alg.AutomaticGain());
    }
    return gains;
}

// A faint steady hiss, then a chord over the speech band rising from nothing to `peak` over
// `riseSteps` steps of 8 samples (8000 Hz), then `pauseSteps` of silence.
std::vector<std::int16_t> RisingChord(double peak, int riseSteps, int pauseSteps)
{
    // The reference copies its noise estimate from the smoothed magnitude during the first 199
    // updates, so 300 steps let it settle on the hiss before the chord starts.
    const int quietSteps = 300;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(quietSteps + riseSteps + pauseSteps) * 8, 0);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> hiss(-20, 20);
    for (int i = 0; i < quietSteps * 8; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(hiss(random));
    // These are the centres of bands 2 to 9, each 250 Hz wide: eight bands where the speech
    // decision needs four.
    const double tones[] = {625.0, 875.0, 1125.0, 1375.0, 1625.0, 1875.0, 2125.0, 2375.0};
    for (int i = 0; i < riseSteps * 8; ++i)
    {
        // Each tone gets an eighth of the ramp: halfway through a rise to 600 the envelope is 600
        // * 0.5 / 8 = 37.5 per tone.
        const double envelope = peak * i / (riseSteps * 8.0) / 8.0;
        double value = 0.0;
        for (double f : tones)
            value += envelope * std::sin(2.0 * 3.14159265358979323846 * f * i / 8000.0 + f);
        samples[static_cast<std::size_t>(quietSteps * 8 + i)] = static_cast<std::int16_t>(std::lround(value));
    }
    return samples;
}

TEST(OlvekAlgGainControlTest, GainRisesWithQuietSpeechAndRelaxesInThePauseDownToTwo)
{
    COlvekAlg alg(8000, 16, 0);
    std::vector<std::int16_t> samples = RisingChord(600.0, 400, 20000);
    const std::vector<double> gains = GainPerStep(alg, samples);
    const std::size_t pauseStart = 700;
    const double raised = gains[pauseStart];
    EXPECT_GT(raised, 20.0);
    // In the pause the gain only falls, by the relax factor per step (about 1000 steps a second),
    // and stops once it is no longer above 2.
    for (std::size_t s = pauseStart + 300; s + 1 < gains.size(); ++s)
        ASSERT_LE(gains[s + 1], gains[s]) << "step " << s;
    const double afterOneSecond = gains[pauseStart + 1300];
    EXPECT_LT(afterOneSecond, gains[pauseStart + 300]);
    // A relax step maps G to 0.0005 + 0.9995 * G, which multiplies G - 1 by 0.9995, so a thousand
    // steps leave about 0.607 of it. Falling from 40 to 2 takes about 7300 steps, well inside the
    // pause of 20000.
    EXPECT_NEAR((afterOneSecond - 1.0) / (gains[pauseStart + 300] - 1.0), std::pow(0.9995, 1000), 0.01);
    EXPECT_LE(gains.back(), 2.0);
    // The last relax step starts above 2, so it cannot land below 1 + 0.9995 = 1.9995.
    EXPECT_GT(gains.back(), 2.0 - 0.001);
}

TEST(OlvekAlgGainControlTest, GainFallsAtOnceWhenTheLevelPassesTheTarget)
{
    COlvekAlg alg(8000, 16, 0);
    std::vector<std::int16_t> samples = RisingChord(60000.0, 400, 0);
    const auto step = static_cast<std::size_t>(alg.StepLength());
    bool fell = false;
    for (std::size_t at = 0; at + step <= samples.size(); at += step)
    {
        const double before = alg.AutomaticGain();
        alg.Apply(samples.data() + at, static_cast<std::uint32_t>(step), true);
        // The order of operations matters because ASSERT_EQ compares the doubles exactly. The
        // level is read after Apply, since the step updates it before choosing the gain. A level
        // of 700 gives 20, and one above 14000 gives less than 1.
        const double target = alg.Level() < 350.0 ? 40.0 : (350.0 / alg.Level()) * 40.0;
        if (target <= before)
        {
            ASSERT_EQ(alg.AutomaticGain(), target) << "step " << at / step;
        }
        fell = fell || alg.AutomaticGain() < 1.0;
    }
    EXPECT_TRUE(fell);
    EXPECT_GT(alg.Level(), 14000.0);
}

// Level and gain follow chain B's output with agc on or off; the flag only chooses what is written
// back. Samples 2400 to 5600 are the 400 rising steps, where the raised gain must show.
TEST(OlvekAlgGainControlTest, AgcOffStillTracksLevelAndGain)
{
    COlvekAlg with(8000, 16, 0);
    COlvekAlg without(8000, 16, 0);
    std::vector<std::int16_t> a = RisingChord(600.0, 400, 500);
    std::vector<std::int16_t> b = a;
    const std::vector<double> gains = GainPerStep(with, a);
    for (std::size_t at = 0; at + 8 <= b.size(); at += 8)
        without.Apply(b.data() + at, 8, false);
    EXPECT_EQ(without.AutomaticGain(), gains.back());
    EXPECT_EQ(without.Level(), with.Level());
    EXPECT_GT(Rms(a, 2400, 5600), 5.0 * Rms(b, 2400, 5600));
}

struct HarmonicCase
{
    double frequency;
    double maxGainDb; // output over input, in dB
    double minGainDb;
};

class OlvekAlgHarmonicFilterTest : public testing::TestWithParam<HarmonicCase>
{
};

// In the reference the mask at 8000 Hz zeroes bands 3, 4, 7, 8, 11, 12 and 15. So 625 Hz, the
// centre of band 2, has to pass, while 1000 and 2000 Hz sit on the edge between two zeroed bands
// and 1125 Hz is the centre of band 4.
TEST_P(OlvekAlgHarmonicFilterTest, ToneGainAtEightKilohertz)
{
    const HarmonicCase& c = GetParam();
    COlvekAlg alg(8000, 16, 0);
    std::vector<std::int16_t> samples = ToneSamples(c.frequency, 8000.0, 10000.0, 512 * 32);
    const std::vector<std::int16_t> input = samples;
    for (std::size_t at = 0; at < samples.size(); at += 512)
        EXPECT_EQ(alg.HarmonicFilter(samples.data() + at, 512, true), 1);
    // Starting at sample 4000 leaves out the start-up. For an output of all zeros the 1e-3 avoids
    // log10(0) and gives about -137 dB, still above the lower limit of -200.
    const double gainDb =
        20.0 * std::log10(std::max(Rms(samples, 4000, 16000), 1e-3) / Rms(input, 4000, 16000));
    EXPECT_LE(gainDb, c.maxGainDb) << c.frequency << " Hz";
    EXPECT_GE(gainDb, c.minGainDb) << c.frequency << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Tones, OlvekAlgHarmonicFilterTest,
                         testing::Values(HarmonicCase{625.0, 20.0 * std::log10(1.02), 20.0 * std::log10(1.0)},
                                         HarmonicCase{1000.0, -50.0, -200.0},
                                         HarmonicCase{2000.0, -50.0, -200.0},
                                         HarmonicCase{1125.0, -40.0, -200.0}));

} // namespace
