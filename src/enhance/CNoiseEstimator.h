#pragma once
// Per-band noise estimate of one enhancement chain: a smoothed magnitude P per band, running minima
// over growing search windows, and a noise estimate N that follows P slowly wherever P stays near
// its minimum (and follows it at once during the first steps of a stream).
//
// The four arrays are allocated by the constructor; Update allocates nothing.

#include "enhance/AlignedBuffer.h"
#include "enhance/EnhanceExport.h"
#include "enhance/EnhanceKernels.h"

#include <vector>

namespace tesmira::enhance
{

class TESMIRA_ENHANCE_API CNoiseEstimator
{
public:
    // maxWindow: longest minimum-search window in steps; threshold: presence threshold;
    // magnitudeSmoothing (alpha) and noiseSmoothing (beta); bands: M.
    CNoiseEstimator(int maxWindow, double threshold, double magnitudeSmoothing, double noiseSmoothing,
                    int bands);
    ~CNoiseEstimator();
    CNoiseEstimator(const CNoiseEstimator&) = delete;
    CNoiseEstimator& operator=(const CNoiseEstimator&) = delete;

    // Takes the M band values of one step. Every band is handled on its own, so any fixed order of
    // the bands works; the arrays below keep that order.
    void Update(const double* bandValues);

    // Makes this estimator's state equal to another's of the same band count.
    void CopyStateFrom(const CNoiseEstimator& other);

    const double* SmoothedMagnitude() const { return m_smoothed.data(); } // P
    const double* NoiseEstimate() const { return m_noise.data(); }        // N
    int Bands() const { return m_nBands; }
    int WindowLength() const { return m_nWindow; }
    int StepCount() const { return m_nSteps; }

private:
    static constexpr int kStepCountLimit = 1000;
    static constexpr int kFollowSteps = 200;
    static constexpr double kInitialLevel = 32767.0;

    int m_nBands;
    int m_nMaxWindow;
    double m_dThreshold;
    double m_dAlpha;
    double m_dOneMinusAlpha;
    double m_dBeta;
    double m_dOneMinusBeta;
    int m_nWindow = 16;
    int m_nWindowCounter;
    int m_nSteps = 0;
    AlignedVector<double> m_smoothed;    // P
    AlignedVector<double> m_minimumPrev; // A: minimum over the previous and the current window
    AlignedVector<double> m_minimumCur;  // B: minimum over the current window
    AlignedVector<double> m_noise;       // N
    const EnhanceKernels& m_kernels;
};

} // namespace tesmira::enhance
