// What the algorithm object derives from its arguments: band count, step, speech band, clip level,
// harmonic mask, the band ordering, and the objects that refuse their arguments.

#include "enhance/COlvekAlg.h"
#include "enhance/EnhanceKernels.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace
{

using tesmira::enhance::COlvekAlg;

struct DerivedCase
{
    // The expected edges below fit floor(500 / width) and floor(3500 / width) with width = rate /
    // (2 * bands): 8000 Hz in 16 bands gives 250 Hz and so 2 and 14, while 11025 Hz gives about
    // 344.5 Hz and so 1 and 10.
    std::uint32_t rate;
    std::uint32_t bits;
    std::uint32_t frameSize;
    int bands;
    std::uint32_t lo;
    std::uint32_t hi;
    double clip;
};

class OlvekAlgDerivedValuesTest : public testing::TestWithParam<DerivedCase>
{
};

// The object is const and gets no samples, so everything read here is its state straight after
// construction, including the neutral gain of 1 and the level of 0.
TEST_P(OlvekAlgDerivedValuesTest, BandsStepSpeechBandAndClipLevel)
{
    const DerivedCase& c = GetParam();
    const COlvekAlg alg(c.rate, c.bits, c.frameSize);
    ASSERT_TRUE(alg.IsActive());
    EXPECT_EQ(alg.BandCount(), c.bands);
    EXPECT_EQ(alg.StepLength(), c.bands / 2);
    EXPECT_EQ(alg.LowBand(), c.lo);
    EXPECT_EQ(alg.HighBand(), c.hi);
    // Both edge bands count, hence the + 1: bands 2 to 14 are 13 bands and give 3.9. The product
    // with 0.3 is not exact in binary, so this one check has a tolerance.
    EXPECT_NEAR(alg.SpeechBandThreshold(), (c.hi - c.lo + 1) * 0.3, 1e-12);
    EXPECT_EQ(alg.ClipLevel(), c.clip);
    EXPECT_EQ(alg.AutomaticGain(), 1.0);
    EXPECT_EQ(alg.Level(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, OlvekAlgDerivedValuesTest,
    testing::Values(DerivedCase{8000, 16, 0, 16, 2, 14, 32767}, DerivedCase{11025, 16, 0, 16, 1, 10, 32767},
                    DerivedCase{16000, 16, 0, 32, 2, 14, 32767}, DerivedCase{22050, 16, 0, 32, 1, 10, 32767},
                    DerivedCase{32000, 16, 0, 64, 2, 14, 32767}, DerivedCase{44100, 16, 0, 64, 1, 10, 32767},
                    DerivedCase{48000, 16, 0, 64, 1, 9, 32767},
                    // the borders of the automatic band count
                    DerivedCase{12000, 16, 0, 16, 1, 9, 32767}, DerivedCase{12001, 16, 0, 32, 2, 18, 32767},
                    DerivedCase{24000, 16, 0, 32, 1, 9, 32767}, DerivedCase{24001, 16, 0, 64, 2, 18, 32767},
                    DerivedCase{128001, 16, 0, 64, 0, 3, 32767},
                    // an explicit frame size overrides the choice
                    DerivedCase{16000, 16, 64, 64, 4, 28, 32767}, DerivedCase{8000, 16, 8, 8, 1, 7, 32767},
                    // bits per sample only set the clip level, which never exceeds what 16 bits hold
                    DerivedCase{8000, 8, 0, 16, 2, 14, 127}, DerivedCase{8000, 24, 0, 16, 2, 14, 32767},
                    DerivedCase{8000, 0, 0, 16, 2, 14, 32767}));

// Arguments the constructor must turn down. The last entry of the list pairs with 128001 in the
// accepted cases: halved as integers over 64 bands, 128001 gives exactly 1000 Hz a band and 128002
// a little more.
struct RefusedCase
{
    std::uint32_t rate;
    std::uint32_t frameSize;
};

class OlvekAlgRefusedArgumentsTest : public testing::TestWithParam<RefusedCase>
{
};

// A refused object must still be callable: both entry points return 1 and write nothing, whatever
// the flag.
TEST_P(OlvekAlgRefusedArgumentsTest, BuildsNothingAndLeavesSamplesAlone)
{
    const RefusedCase& c = GetParam();
    COlvekAlg alg(c.rate, 16, c.frameSize);
    EXPECT_FALSE(alg.IsActive());
    std::vector<std::int16_t> samples(1000);
    std::iota(samples.begin(), samples.end(), std::int16_t{-500});
    // The one value that even a plain round-and-clip pass would change, to -32767. Without it such
    // a pass over this ramp of -500 to 499 would go unnoticed.
    samples[3] = -32768;
    const std::vector<std::int16_t> original = samples;
    EXPECT_EQ(alg.Apply(samples.data(), 1000, true), 1);
    EXPECT_EQ(alg.Apply(samples.data(), 1000, false), 1);
    EXPECT_EQ(alg.HarmonicFilter(samples.data(), 1000, true), 1);
    EXPECT_EQ(samples, original);
}

INSTANTIATE_TEST_SUITE_P(Arguments, OlvekAlgRefusedArgumentsTest,
                         testing::Values(RefusedCase{0, 0}, RefusedCase{7999, 0},     // rate below 8000
                                         RefusedCase{8000, 1}, RefusedCase{8000, 24}, // not a power of two
                                         RefusedCase{8000, 512},                      // step beyond 128
                                         RefusedCase{8000, 2}, // bands wider than 1000 Hz
                                         RefusedCase{128002, 0}));

TEST(OlvekAlgOrderTest, BankToBandOrderForEightBands)
{
    const COlvekAlg alg(8000, 16, 8);
    const double source[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    double target[8] = {};
    alg.Order(source, target, 1);
    // Source index to target position: the first half goes to the even positions upwards, the
    // second half to the odd ones downwards. Source 3 lands at 6, source 4 at 7 and source 7 at 1.
    const int positionOf[8] = {0, 2, 4, 6, 7, 5, 3, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(target[positionOf[i]], source[i]) << "source " << i;
}

TEST(OlvekAlgOrderTest, OtherDirectionUndoesIt)
{
    for (std::uint32_t frame : {8u, 16u, 32u, 64u})
    {
        const COlvekAlg alg(16000, 16, frame);
        std::vector<double> source(frame), banded(frame), back(frame);
        std::iota(source.begin(), source.end(), 100.0);
        alg.Order(source.data(), banded.data(), 1);
        alg.Order(banded.data(), back.data(), 0);
        EXPECT_EQ(back, source) << "M = " << frame;
        alg.Order(banded.data(), back.data(), -1);
        EXPECT_EQ(back, source) << "M = " << frame;
    }
}

struct MaskCase
{
    std::uint32_t rate;
    std::vector<int> removed;
};

class OlvekAlgHarmonicMaskTest : public testing::TestWithParam<MaskCase>
{
};

// The mask holds one factor per band, 1.0 to keep and 0.0 to remove, and is compared exactly and
// over its full length.
TEST_P(OlvekAlgHarmonicMaskTest, RemovesTheBandsAroundEveryThousandHertz)
{
    const MaskCase& c = GetParam();
    const COlvekAlg alg(c.rate, 16, 0);
    std::vector<double> expected(static_cast<std::size_t>(alg.BandCount()), 1.0);
    for (int band : c.removed)
        expected[static_cast<std::size_t>(band)] = 0.0;
    EXPECT_EQ(alg.HarmonicMask(), expected);
}

std::vector<int> EveryFourth(int bands)
{
    std::vector<int> removed;
    for (int edge = 4; edge <= bands; edge += 4)
    {
        removed.push_back(edge - 1);
        if (edge < bands)
            removed.push_back(edge);
    }
    return removed;
}

// The expectation for the listed rates whose bands are not 250 Hz wide: just band 0 is kept.
std::vector<int> AllButFirst(int bands)
{
    std::vector<int> removed(static_cast<std::size_t>(bands - 1));
    std::iota(removed.begin(), removed.end(), 1);
    return removed;
}

INSTANTIATE_TEST_SUITE_P(Rates, OlvekAlgHarmonicMaskTest,
                         testing::Values(MaskCase{8000, {3, 4, 7, 8, 11, 12, 15}},
                                         MaskCase{16000, EveryFourth(32)}, MaskCase{32000, EveryFourth(64)},
                                         MaskCase{11025, AllButFirst(16)}, MaskCase{12000, AllButFirst(16)},
                                         MaskCase{22050, AllButFirst(32)}, MaskCase{24000, AllButFirst(32)},
                                         MaskCase{44100, AllButFirst(64)}, MaskCase{48000, AllButFirst(64)}));

// Every instruction-set variant of the sample writer: floor(x + 0.5), then clipped.
class SampleRoundingTest : public testing::TestWithParam<const char*>
{
};

TEST_P(SampleRoundingTest, FloorOfHalfUpThenClip)
{
    using namespace tesmira::enhance;
    const std::string name = GetParam();
    if (!KernelsSupported(name.c_str()))
        GTEST_SKIP() << "processor lacks " << name;
    const EnhanceKernels& set = name == "avx512" ? kernels_avx512::kSet
                                : name == "avx2" ? kernels_avx2::kSet
                                                 : kernels_baseline::kSet;
    struct Case
    {
        double value;
        double clip;
        int expected;
    };
    const Case cases[] = {
        {40000.4, 32767, 32767},   {-40000.6, 32767, -32767}, {0.5, 32767, 1},      {-0.5, 32767, 0},
        {1.4999, 32767, 1},        {-1.5, 32767, -1},         {-1.5001, 32767, -2}, {2.5, 32767, 3},
        {-32768.0, 32767, -32767}, {32766.7, 32767, 32767},   {-0.2, 32767, 0},     {-7.0, 32767, -7},
        {200.0, 127, 127},         {-200.0, 127, -127},       {5.0, 0, 0},          {1e300, 32767, 32767},
    };
    // All at once (the vector path) and one by one (the remainder path).
    std::vector<double> values;
    for (const Case& c : cases)
        values.push_back(c.value);
    for (const Case& c : cases)
    {
        std::vector<std::int16_t> all(values.size());
        set.roundSamples(values.data(), all.data(), c.clip, static_cast<int>(values.size()));
        std::int16_t one = 0;
        set.roundSamples(&c.value, &one, c.clip, 1);
        EXPECT_EQ(one, c.expected) << c.value << " clipped at " << c.clip;
        EXPECT_EQ(all[static_cast<std::size_t>(&c - cases)], c.expected)
            << c.value << " clipped at " << c.clip;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, SampleRoundingTest, testing::Values("baseline", "avx2", "avx512"));

} // namespace
