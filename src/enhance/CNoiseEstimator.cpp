#include "enhance/CNoiseEstimator.h"

#include <algorithm>

namespace tesmira::enhance
{

CNoiseEstimator::CNoiseEstimator(int maxWindow, double threshold, double magnitudeSmoothing,
                                 double noiseSmoothing, int bands)
    : m_nBands(bands),
      m_nMaxWindow(maxWindow),
      m_dThreshold(threshold),
      m_dAlpha(magnitudeSmoothing),
      m_dOneMinusAlpha(1.0 - magnitudeSmoothing),
      m_dBeta(noiseSmoothing),
      m_dOneMinusBeta(1.0 - noiseSmoothing),
      m_nWindowCounter(maxWindow / 2),
      m_smoothed(static_cast<std::size_t>(bands), kInitialLevel),
      m_minimumPrev(static_cast<std::size_t>(bands), kInitialLevel),
      m_minimumCur(static_cast<std::size_t>(bands), kInitialLevel),
      m_noise(static_cast<std::size_t>(bands), kInitialLevel),
      m_kernels(SelectKernels())
{
}

CNoiseEstimator::~CNoiseEstimator() = default;

void CNoiseEstimator::Update(const double* bandValues)
{
    const int bands = m_nBands;
    double* p = m_smoothed.data();
    double* minPrev = m_minimumPrev.data();
    double* minCur = m_minimumCur.data();
    double* noise = m_noise.data();

    if (++m_nSteps > kStepCountLimit)
        m_nSteps = kStepCountLimit;
    // Early in a stream the noise estimate simply follows the smoothed magnitude of the step before.
    if (m_nSteps < kFollowSteps)
        std::copy(p, p + bands, noise);

    m_kernels.smoothMagnitude(bandValues, p, m_dAlpha, m_dOneMinusAlpha, bands);

    if (++m_nWindowCounter > m_nWindow) {
        // The search window is complete: it becomes the previous window, and a longer one begins.
        m_nWindow = std::min(2 * m_nWindow, m_nMaxWindow);
        m_nWindowCounter = 0;
        std::copy(minCur, minCur + bands, minPrev);
        std::copy(p, p + bands, minCur);
    } else {
        m_kernels.trackMinima(EstimatorBands{p, minPrev, minCur, noise}, bands);
    }

    // Bands whose smoothed magnitude stays near the running minimum hold noise only.
    m_kernels.followNoise(EstimatorBands{p, minPrev, minCur, noise}, m_dThreshold, m_dBeta, m_dOneMinusBeta, bands);
}

void CNoiseEstimator::CopyStateFrom(const CNoiseEstimator& other)
{
    m_nWindow = other.m_nWindow;
    m_nWindowCounter = other.m_nWindowCounter;
    m_nSteps = other.m_nSteps;
    std::copy(other.m_smoothed.begin(), other.m_smoothed.end(), m_smoothed.begin());
    std::copy(other.m_minimumPrev.begin(), other.m_minimumPrev.end(), m_minimumPrev.begin());
    std::copy(other.m_minimumCur.begin(), other.m_minimumCur.end(), m_minimumCur.begin());
    std::copy(other.m_noise.begin(), other.m_noise.end(), m_noise.begin());
}

} // namespace tesmira::enhance
