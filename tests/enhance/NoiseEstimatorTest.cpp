// The noise estimator: its growing search windows, the early following of the smoothed magnitude,
// and step-for-step agreement with the plain transcription.

#include "ReferenceNoiseEstimator.h"
#include "enhance/CNoiseEstimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

using tesmira::enhance::CNoiseEstimator;

TEST(NoiseEstimatorTest, SearchWindowGrowsToTheMaximum)
{
    CNoiseEstimator estimator(2000, 0.25, 0.9, 0.995, 4);
    const std::vector<double> x(4, 100.0);
    // The counter starts at half the maximum, so the first step completes a window; a completed
    // window of length W then takes W + 1 steps.
    estimator.Update(x.data());
    EXPECT_EQ(estimator.WindowLength(), 32);
    int steps = 1;
    for (int expected : {64, 128, 256, 512, 1024, 2000, 2000})
    {
        const int previous = estimator.WindowLength();
        for (int i = 0; i < previous + 1; ++i, ++steps)
            estimator.Update(x.data());
        EXPECT_EQ(estimator.WindowLength(), expected) << "after " << steps << " steps";
    }
    EXPECT_EQ(estimator.StepCount(), 1000);
}

TEST(NoiseEstimatorTest, EarlyStepsNoiseFollowsThePreviousSmoothedMagnitude)
{
    CNoiseEstimator estimator(2000, 0.25, 0.9, 0.995, 2);
    std::vector<double> previousP(2, 32767.0);
    for (int step = 1; step < 200; ++step)
    {
        const std::vector<double> x{100.0 * step, -5.0};
        estimator.Update(x.data());
        // N was set to the old P, then possibly smoothed towards the new one: it lies between.
        for (int k = 0; k < 2; ++k)
        {
            const double p = estimator.SmoothedMagnitude()[k];
            const double n = estimator.NoiseEstimate()[k];
            EXPECT_GE(n, std::min(p, previousP[k]) - 1e-9) << "step " << step;
            EXPECT_LE(n, std::max(p, previousP[k]) + 1e-9) << "step " << step;
            previousP[k] = p;
        }
    }
    EXPECT_NEAR(estimator.SmoothedMagnitude()[1], 5.0, 1e-3);
}

TEST(NoiseEstimatorTest, MatchesThePlainTranscriptionOverThousandsOfSteps)
{
    const int bands = 8;
    CNoiseEstimator fast(2000, 0.25, 0.9, 0.995, bands);
    tesmira::enhance::reference::ReferenceNoiseEstimator plain(2000, 0.25, 0.9, 0.995, bands);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> x(bands);
    for (int step = 0; step < 6000; ++step)
    {
        // Bursts over a steady floor, with zeros now and then.
        const double level = (step / 300) % 3 == 1 ? 5000.0 : 50.0;
        for (int k = 0; k < bands; ++k)
            x[k] = step % 500 == 0 ? 0.0 : level * noise(random);
        fast.Update(x.data());
        plain.Update(x.data());
        for (int k = 0; k < bands; ++k)
        {
            ASSERT_EQ(fast.SmoothedMagnitude()[k], plain.P[k]) << "step " << step;
            ASSERT_EQ(fast.NoiseEstimate()[k], plain.N[k]) << "step " << step;
        }
    }
}

} // namespace
