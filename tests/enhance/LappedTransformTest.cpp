// The filter bank and its FFT: the FFT's scaling and directions, agreement with a direct DFT and
// with the plain recurrence, and the bank's pass-through behaviour (delay, gains, StepBack pairing).

#include "ReferenceLappedTransform.h"
#include "SignalMeasure.h"
#include "enhance/CLappedTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace
{

using tesmira::enhance::CLappedTransform;
using tesmira::enhance::reference::ReferenceLappedTransform;

// Runs Forward then Inverse on every step of x, as the algorithm object pairs them.
std::vector<double> PassThrough(int bands, const std::vector<double>& x, bool stepBack)
{
    CLappedTransform bank(bands);
    if (stepBack)
        bank.StepBack();
    const int step = bank.Step();
    std::vector<double> y(x.size(), 0.0);
    std::vector<double> values(static_cast<std::size_t>(bands));
    for (std::size_t at = 0; at + step <= x.size(); at += step)
    {
        bank.Forward(&x[at]);
        std::memcpy(values.data(), bank.Output(), values.size() * sizeof(double));
        bank.Inverse(values.data());
        std::memcpy(&y[at], bank.Output(), static_cast<std::size_t>(step) * sizeof(double));
    }
    return y;
}

// The strict comparison keeps the first of equal peaks; all zeros give index 0.
std::size_t ArgMaxAbs(const std::vector<double>& values)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < values.size(); ++i)
        if (std::fabs(values[i]) > std::fabs(values[best]))
            best = i;
    return best;
}

TEST(LappedTransformFftTest, UnitImpulseBothWays)
{
    CLappedTransform bank(4);
    double re[4] = {1.0, 0.0, 0.0, 0.0};
    double im[4] = {0.0, 0.0, 0.0, 0.0};
    EXPECT_TRUE(bank.FFT(1, 2, re, im));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_DOUBLE_EQ(re[i], 0.25) << i;
        EXPECT_DOUBLE_EQ(im[i], 0.0) << i;
    }
    EXPECT_TRUE(bank.FFT(-1, 2, re, im));
    const double expected[4] = {1.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(re[i], expected[i], 1e-15) << i;
        EXPECT_NEAR(im[i], 0.0, 1e-15) << i;
    }
}

// Orders handled through the object's own tables (its band count) and through the recurrence.
class LappedTransformFftOrderTest : public testing::TestWithParam<int>
{
};

TEST_P(LappedTransformFftOrderTest, MatchesDirectDftAndThePlainRecurrence)
{
    const int order = GetParam();
    const int points = 1 << order;
    std::mt19937 random(static_cast<unsigned>(order));
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    std::vector<double> re(points), im(points);
    for (int i = 0; i < points; ++i)
    {
        re[i] = value(random);
        im[i] = value(random);
    }
    const CLappedTransform bank(32); // tables for order 5
    for (std::int16_t direction : {std::int16_t{1}, std::int16_t{-1}})
    {
        std::vector<double> fastRe = re, fastIm = im, plainRe = re, plainIm = im;
        bank.FFT(direction, order, fastRe.data(), fastIm.data());
        ReferenceLappedTransform::FFT(direction, order, plainRe.data(), plainIm.data());
        const double sign = direction == 1 ? -1.0 : 1.0;
        const double scale = direction == 1 ? 1.0 / points : 1.0;
        for (int k = 0; k < points; ++k)
        {
            std::complex<double> sum = 0.0;
            for (int t = 0; t < points; ++t)
                sum += std::complex<double>(re[t], im[t]) *
                       std::polar(1.0, sign * 2.0 * 3.14159265358979323846 * t * k / points);
            sum *= scale;
            EXPECT_NEAR(fastRe[k], sum.real(), 1e-9 * points) << "direction " << direction << " bin " << k;
            EXPECT_NEAR(fastIm[k], sum.imag(), 1e-9 * points) << "direction " << direction << " bin " << k;
            EXPECT_EQ(fastRe[k], plainRe[k]) << "direction " << direction << " bin " << k;
            EXPECT_EQ(fastIm[k], plainIm[k]) << "direction " << direction << " bin " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, LappedTransformFftOrderTest, testing::Values(1, 2, 4, 5, 6));

class LappedTransformPassThroughTest : public testing::TestWithParam<int>
{
};

TEST_P(LappedTransformPassThroughTest, ImpulseComesOutSevenMSamplesLater)
{
    const int bands = GetParam();
    for (int offset : {0, 1, bands / 2 - 1})
    {
        std::vector<double> x(40 * static_cast<std::size_t>(bands), 0.0);
        const std::size_t at = 2 * static_cast<std::size_t>(bands) + static_cast<std::size_t>(offset);
        x[at] = 1.0;
        const std::vector<double> y = PassThrough(bands, x, true);
        const std::size_t peak = ArgMaxAbs(y);
        EXPECT_EQ(peak - at, 7u * static_cast<std::size_t>(bands)) << "offset " << offset;
        EXPECT_NEAR(y[peak], 0.865, 0.005) << "offset " << offset;
    }
}

TEST_P(LappedTransformPassThroughTest, WithoutStepBackTheDelayGrowsByOneStep)
{
    const int bands = GetParam();
    std::vector<double> x(40 * static_cast<std::size_t>(bands), 0.0);
    const std::size_t at = 2 * static_cast<std::size_t>(bands) + 1;
    x[at] = 1.0;
    const std::vector<double> y = PassThrough(bands, x, false);
    // For 16 bands that is 112 + 8 = 120 samples instead of 112, which is why the other
    // pass-through tests ask for StepBack.
    EXPECT_EQ(ArgMaxAbs(y) - at, 7u * static_cast<std::size_t>(bands) + static_cast<std::size_t>(bands / 2));
}

TEST_P(LappedTransformPassThroughTest, SteadySineGainAtBandCentreAndBorder)
{
    const int bands = GetParam();
    const double rate = 8000.0;
    const std::size_t count = 300 * static_cast<std::size_t>(bands);
    struct Case
    {
        double bandPosition; // in units of rate / 2M
        double gain;
    };
    for (const Case c : {Case{2.5, 1.014}, Case{4.5, 1.014}, Case{7.5, 1.014}, Case{4.0, 0.717}})
    {
        const double frequency = c.bandPosition * rate / (2.0 * bands);
        const std::vector<double> y =
            PassThrough(bands, tesmira::enhance::test::Tone(frequency, rate, 1000.0, count), true);
        EXPECT_NEAR(tesmira::enhance::test::Peak(y, count / 2, count) / 1000.0, c.gain, 0.003)
            << "at " << frequency << " Hz";
    }
}

TEST_P(LappedTransformPassThroughTest, ZerosGiveZerosFromTheFirstStep)
{
    const int bands = GetParam();
    const std::vector<double> y =
        PassThrough(bands, std::vector<double>(20 * static_cast<std::size_t>(bands), 0.0), true);
    for (double v : y)
        ASSERT_EQ(v, 0.0);
}

// Every band count the bank supports, against the plain transcription: each size takes its own
// path through the kernels (scalar FFT for M = 2 and 4, vectors of two or four lanes from M = 8,
// blocks of the transposes from one to sixteen).
class LappedTransformPlainTranscriptionTest : public testing::TestWithParam<int>
{
};

TEST_P(LappedTransformPlainTranscriptionTest, ForwardAndInverseMatchValueForValue)
{
    const int bands = GetParam();
    CLappedTransform fast(bands);
    ReferenceLappedTransform plain(bands);
    fast.StepBack();
    plain.StepBack();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-32768.0, 32767.0);
    std::vector<double> x(static_cast<std::size_t>(bands / 2));
    std::vector<double> z(static_cast<std::size_t>(bands));
    // Long enough for both sliding buffers to wrap several times.
    for (int step = 0; step < 100; ++step)
    {
        for (double& v : x)
            v = value(random);
        fast.Forward(x.data());
        plain.Forward(x.data());
        for (int k = 0; k < bands; ++k)
            ASSERT_EQ(fast.Output()[k], plain.Output()[k]) << "Forward, step " << step << " band " << k;
        for (double& v : z)
            v = value(random);
        fast.Inverse(z.data());
        plain.Inverse(z.data());
        for (int j = 0; j < bands / 2; ++j)
            ASSERT_EQ(fast.Output()[j], plain.Output()[j]) << "Inverse, step " << step << " sample " << j;
    }
}

// The sine test goes up to band position 7.5, so a bank here needs at least 8 bands; with 4, that
// tone would be 7500 Hz, above half the 8000 Hz rate.
INSTANTIATE_TEST_SUITE_P(BandCounts, LappedTransformPassThroughTest, testing::Values(16, 32, 64));
INSTANTIATE_TEST_SUITE_P(BandCounts, LappedTransformPlainTranscriptionTest,
                         testing::Values(2, 4, 8, 16, 32, 64, 128, 256));

// Each call lowers the phase by one, and below 0 it goes on from 7.
TEST(LappedTransformTest, StepBackWrapsThePhase)
{
    CLappedTransform bank(16);
    EXPECT_EQ(bank.SynthesisPhase(), 0);
    bank.StepBack();
    EXPECT_EQ(bank.SynthesisPhase(), 7);
    bank.StepBack();
    EXPECT_EQ(bank.SynthesisPhase(), 6);
}

// 0, 1, 3 and 24 are no usable powers of two; 512 is one, but lies above 256, the largest count
// tested as supported.
TEST(LappedTransformTest, RefusesBandCountsTheFftCannotCover)
{
    // The braces are needed: with round brackets the statement would declare a new variable named
    // bands instead of building a bank from the value.
    for (int bands : {0, 1, 3, 24, 512})
        EXPECT_THROW(CLappedTransform{bands}, std::invalid_argument) << bands;
}

} // namespace
