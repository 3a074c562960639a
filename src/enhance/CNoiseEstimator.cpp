#include "enhance/CNoiseEstimator.h"

#include <algorithm>
#include <cassert>

namespace tesmira::enhance
{

CNoiseEstimator::CNoiseEstimator(int maxWindow, double threshold, double magnitudeSmoothing,
                                 double noiseSmoothing, int bands)
    : m_nBands(bands), m_nMaxWindow(maxWindow), m_dThreshold(threshold), m_dAlpha(magnitudeSmoothing),
      m_dOneMinusAlpha(1.0 - magnitudeSmoothing), m_dBeta(noiseSmoothing),
      m_dOneMinusBeta(1.0 - noiseSmoothing), m_nWindowCounter(maxWindow / 2),
      m_smoothed(static_cast<std::size_t>(bands), kInitialLevel),
      m_minimumPrev(static_cast<std::size_t>(bands), kInitialLevel),
      m_minimumCur(static_cast<std::size_t>(bands), kInitialLevel),
      m_noise(static_cast<std::size_t>(bands), kInitialLevel), m_kernels(SelectKernels())
{
}

CNoiseEstimator::~CNoiseEstimator() = default;

void CNoiseEstimator::Update(const double* bandValues)
{
    if (++m_nSteps > kStepCountLimit)
        m_nSteps = kStepCountLimit;
    EstimateStep step{m_dAlpha, m_dOneMinusAlpha, m_dThreshold, m_dBeta, m_dOneMinusBeta, false, false};
    // Early in a stream the noise estimate simply follows the smoothed magnitude of the step before.
    step.followPrevious = m_nSteps < kFollowSteps;
    if (++m_nWindowCounter > m_nWindow)
    {
        // The search window is complete: it becomes the previous window, and a longer one begins.
        m_nWindow = std::min(2 * m_nWindow, m_nMaxWindow);
        m_nWindowCounter = 0;
        step.windowComplete = true;
    }
    // Then per band: the smoothed magnitude, the minima, and the noise estimate, which follows the
    // smoothed magnitude where it stays near its running minimum (bands holding noise only).
    m_kernels.updateEstimate(
        bandValues,
        EstimatorBands{m_smoothed.data(), m_minimumPrev.data(), m_minimumCur.data(), m_noise.data()}, step,
        m_nBands);
}

void CNoiseEstimator::CopyStateFrom(const CNoiseEstimator& other)
{
    // The copies below write as many bands as the other has.
    assert(other.m_nBands == m_nBands);
    m_nWindow = other.m_nWindow;
    m_nWindowCounter = other.m_nWindowCounter;
    m_nSteps = other.m_nSteps;
    std::copy(other.m_smoothed.begin(), other.m_smoothed.end(), m_smoothed.begin());
    std::copy(other.m_minimumPrev.begin(), other.m_minimumPrev.end(), m_minimumPrev.begin());
    std::copy(other.m_minimumCur.begin(), other.m_minimumCur.end(), m_minimumCur.begin());
    std::copy(other.m_noise.begin(), other.m_noise.end(), m_noise.begin());
}

} // namespace tesmira::enhance
