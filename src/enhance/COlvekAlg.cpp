#include "enhance/COlvekAlg.h"

#include "enhance/EnhanceConstants.h"

#include <algorithm>
#include <cmath>

namespace tesmira::enhance
{

namespace
{

constexpr std::uint32_t kMinimumRate = 8000;

// The largest sample value a 16-bit slot can take back without wrapping.
constexpr double kSixteenBitClip = 32767.0;

std::uint32_t ChooseBandCount(std::uint32_t sampleRate, std::uint32_t frameSize)
{
    if (frameSize != 0)
        return frameSize;
    if (sampleRate <= 12000)
        return 16;
    if (sampleRate <= 24000)
        return 32;
    return 64;
}

} // namespace

COlvekAlg::COlvekAlg(std::uint32_t sampleRate, std::uint32_t bitsPerSample, std::uint32_t frameSize)
    : m_nSampleRate(sampleRate), m_kernels(SelectKernels())
{
    if (sampleRate < kMinimumRate)
        return;
    const std::uint32_t bands = ChooseBandCount(sampleRate, frameSize);
    if (bands > static_cast<std::uint32_t>(kMaxBands) || !IsValidBandCount(static_cast<int>(bands)))
        return;
    if (sampleRate / 2 > 1000 * bands)
        return;

    m_nBands = static_cast<int>(bands);
    m_nStep = m_nBands >> 1;
    // pow(2, bits - 1) - 1, limited to what a 16-bit sample holds: the driver always writes 16-bit
    // samples, so a wider clip level would let values wrap around.
    m_dClipLevel = std::min(std::pow(2.0, static_cast<double>(bitsPerSample - 1u)) - 1.0, kSixteenBitClip);
    m_nLowBand = (bands * kSpeechBandLowHz * 2) / sampleRate;
    m_nHighBand = (bands * kSpeechBandHighHz * 2) / sampleRate;
    m_dSpeechBandThreshold = static_cast<double>(m_nHighBand - m_nLowBand + 1u) * kSpeechBandFraction;

    const auto m = static_cast<std::size_t>(m_nBands);
    m_gainsA.assign(m, 0.0);
    m_gainsB.assign(m, 0.0);
    m_product.assign(m, 0.0);
    m_productB.assign(m, 0.0);
    m_levelHistory.fill(0.0);

    m_dLevel = 0.0;
    m_dGain = 1.0;
    m_dPrevGain = 1.0;
    m_dLevelThreshold = kTargetLevel / kMaxGain;
    m_dFloorA = kChainAFloor;
    m_dFloorB =
        kChainAFloor / kMaxGain > kChainBFloorRequested ? kChainAFloor / kMaxGain : kChainBFloorRequested;

    m_pTransformA = std::make_unique<CLappedTransform>(m_nBands);
    m_pTransformA->StepBack();
    m_pEstimatorA = std::make_unique<CNoiseEstimator>(kEstimatorMaxWindow, kPresenceThreshold,
                                                      kMagnitudeSmoothing, kNoiseSmoothing, m_nBands);
    m_pTransformB = std::make_unique<CLappedTransform>(m_nBands);
    m_pTransformB->StepBack();
    m_pEstimatorB = std::make_unique<CNoiseEstimator>(kEstimatorMaxWindow, kPresenceThreshold,
                                                      kMagnitudeSmoothing, kNoiseSmoothing, m_nBands);

    BuildHarmonicMask();
    m_harmonicMaskBank.assign(m, 0.0);
    Order(m_harmonicMask.data(), m_harmonicMaskBank.data(), 0);
    // Bank positions of the bands lo to hi - 1 (the bands the speech decision counts).
    std::vector<double> bankIndex(m), bandIndex(m);
    for (std::size_t i = 0; i < m; ++i)
        bankIndex[i] = static_cast<double>(i);
    Order(bankIndex.data(), bandIndex.data(), 1);
    for (std::uint32_t k = m_nLowBand; k < m_nHighBand; ++k)
        m_speechBandPositions.push_back(static_cast<int>(bandIndex[k]));
    m_bActive = true;
}

COlvekAlg::~COlvekAlg() = default;

void COlvekAlg::BuildHarmonicMask()
{
    const auto bands = static_cast<std::uint32_t>(m_nBands);
    m_harmonicMask.assign(bands, 1.0);
    const std::uint32_t perThousand = (bands * 1000) / (m_nSampleRate / 2); // bands per 1000 Hz
    const std::uint32_t multiples = bands / perThousand;
    for (std::uint32_t i = 1; i <= multiples; ++i)
    {
        m_harmonicMask[i * perThousand - 1] = 0.0;
        if (i < multiples)
            m_harmonicMask[i * perThousand] = 0.0;
    }
}

void COlvekAlg::Order(const double* source, double* target, int direction) const
{
    const int bands = m_nBands;
    const int step = m_nStep;
    if (direction == 1)
    {
        for (int i = 0; i < step; ++i)
        {
            target[2 * i] = source[i];
            target[bands - 1 - 2 * i] = source[step + i];
        }
    }
    else
    {
        for (int i = 0; i < step; ++i)
        {
            target[i] = source[2 * i];
            target[step + i] = source[bands - 1 - 2 * i];
        }
    }
}

template <typename StepFunction>
void COlvekAlg::RunSteps(std::int16_t* samples, std::uint32_t count, StepFunction step)
{
    if (!m_bActive)
        return;
    const auto length = static_cast<std::uint32_t>(m_nStep);
    const std::uint32_t steps = count / length;
    const double clip = m_dClipLevel;
    alignas(64) double frame[kWorkingFrame];
    for (std::uint32_t s = 0; s < steps; ++s)
    {
        std::int16_t* block = samples + static_cast<std::size_t>(s) * length;
        for (std::uint32_t j = 0; j < length; ++j)
            frame[j] = block[j];
        step(frame);
        m_kernels.roundSamples(frame, block, clip, static_cast<int>(length));
    }
}

int COlvekAlg::Apply(std::int16_t* samples, std::uint32_t count, bool agc)
{
    RunSteps(samples, count, [this, agc](double* frame) { Apply(frame, agc); });
    return 1;
}

int COlvekAlg::HarmonicFilter(std::int16_t* samples, std::uint32_t count, bool enable)
{
    RunSteps(samples, count, [this, enable](double* frame) { HarmonicFilter(frame, enable); });
    return 1;
}

void COlvekAlg::AnalyseBothChains(const double* frame)
{
    m_pTransformA->Forward(frame);
    m_pEstimatorA->Update(m_pTransformA->Output());
    if (m_bChainsShareAnalysis)
        return;
    m_pTransformB->Forward(frame);
    m_pEstimatorB->Update(m_pTransformB->Output());
}

bool COlvekAlg::SpeechPresent(const CNoiseEstimator& estimator) const
{
    const double* p = estimator.SmoothedMagnitude();
    const double* n = estimator.NoiseEstimate();
    int speechBands = 0;
    for (int k : m_speechBandPositions)
        speechBands += n[k] * kSpeechToNoise < p[k] ? 1 : 0;
    return speechBands > m_dSpeechBandThreshold;
}

void COlvekAlg::UpdateAutomaticGain(const double* chainB, bool speech)
{
    const double peak = m_kernels.peakMagnitude(chainB, m_nStep);
    if (peak > 2 * m_dLevel)
        m_dLevel = peak * 0.5 + 0.5 * m_dLevel;
    else
        m_dLevel = peak * 0.1 + m_dLevel * 0.9;

    m_nNewestLevel = (m_nNewestLevel + kLevelHistoryLength - 1) % kLevelHistoryLength;
    m_levelHistory[m_nNewestLevel] = m_dLevel;
    const double oldest = m_levelHistory[(m_nNewestLevel + kLevelHistoryLength - 1) % kLevelHistoryLength];

    const double target = m_dLevelThreshold > m_dLevel ? kMaxGain : (m_dLevelThreshold / m_dLevel) * kMaxGain;
    if (target <= m_dGain)
        m_dGain = target;
    else if (speech && oldest < m_dLevel)
        m_dGain = target * (1 - kGainRiseSmoothing) + m_dGain * kGainRiseSmoothing;
    // In pauses the gain relaxes towards 1, down to 2.
    if (!speech && m_dGain > 2.0)
        m_dGain = (1 - kGainRelax) + kGainRelax * m_dGain;
}

// The band rules (estimates, gains, speech decision, mask) act on each band on its own, so they run
// on the band values as the bank delivers them; the speech band and the mask are kept as bank
// positions. The results are the same as reordering into band order and back around them.
void COlvekAlg::Apply(double* frame, bool agc)
{
    AnalyseBothChains(frame);
    const CNoiseEstimator& estimatorB = m_bChainsShareAnalysis ? *m_pEstimatorA : *m_pEstimatorB;
    const double* spectrumA = m_pTransformA->Output();
    const double* spectrumB = m_bChainsShareAnalysis ? spectrumA : m_pTransformB->Output();

    // Band gains and products: both chains from one pass while their estimates and band values are
    // the same. (Both products are formed before either synthesis: while the chains share their
    // analysis, chain B's band values are chain A's output, which chain A's synthesis overwrites.)
    const double keep = kGainSmoothing;
    const double take = 1.0 - kGainSmoothing;
    if (m_bChainsShareAnalysis)
    {
        m_kernels.bandGainsPairWithProducts(
            m_pEstimatorA->SmoothedMagnitude(), m_pEstimatorA->NoiseEstimate(), spectrumA, m_gainsA.data(),
            m_dFloorA, m_product.data(), m_gainsB.data(), m_dFloorB, m_productB.data(), keep, take, m_nBands);
    }
    else
    {
        m_kernels.bandGains(m_pEstimatorA->SmoothedMagnitude(), m_pEstimatorA->NoiseEstimate(),
                            m_gainsA.data(), m_dFloorA, keep, take, m_nBands);
        m_kernels.bandGains(estimatorB.SmoothedMagnitude(), estimatorB.NoiseEstimate(), m_gainsB.data(),
                            m_dFloorB, keep, take, m_nBands);
        m_kernels.multiply(m_gainsA.data(), spectrumA, m_product.data(), m_nBands);
        m_kernels.multiply(m_gainsB.data(), spectrumB, m_productB.data(), m_nBands);
    }
    const bool speech = SpeechPresent(estimatorB);

    CLappedTransform::InversePair(*m_pTransformA, m_product.data(), *m_pTransformB, m_productB.data());

    const double* a = m_pTransformA->Output();
    const double* b = m_pTransformB->Output();
    UpdateAutomaticGain(b, speech);

    if (!agc)
        std::copy(b, b + m_nStep, frame);
    else
        m_kernels.mixGain(a, b, frame, m_dPrevGain, m_dGain, kMaxGain, m_nStep);
    m_dPrevGain = m_dGain;
}

void COlvekAlg::HarmonicFilter(double* frame, bool enable)
{
    if (!enable)
        return;
    if (m_bChainsShareAnalysis)
    {
        // Chain A is about to analyse a frame that chain B does not see: from now on chain B keeps
        // its own analysis and estimate, starting from the state they shared.
        m_pTransformB->CopyAnalysisStateFrom(*m_pTransformA);
        m_pEstimatorB->CopyStateFrom(*m_pEstimatorA);
        m_bChainsShareAnalysis = false;
    }
    m_pTransformA->Forward(frame);
    m_kernels.multiply(m_harmonicMaskBank.data(), m_pTransformA->Output(), m_product.data(), m_nBands);
    m_pTransformA->Inverse(m_product.data());
    std::copy(m_pTransformA->Output(), m_pTransformA->Output() + m_nStep, frame);
}

} // namespace tesmira::enhance
