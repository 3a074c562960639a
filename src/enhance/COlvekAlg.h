#pragma once
// The speech-enhancement processor. It cuts blocks of 16-bit PCM into steps of H samples and runs
// every step through two filter-bank chains (A and B) with per-band noise-reduction gains, a speech
// decision and an automatic gain control (Apply), or through a fixed mask that removes the bands
// around every multiple of 1000 Hz (HarmonicFilter). All state carries over from block to block for
// the life of the object; every buffer is allocated by the constructor and no call allocates.
//
// The capture and playback threads build one per recording or playback, on their own stack.

#include "enhance/AlignedBuffer.h"
#include "enhance/CLappedTransform.h"
#include "enhance/CNoiseEstimator.h"
#include "enhance/EnhanceExport.h"
#include "enhance/EnhanceKernels.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tesmira::enhance
{

class TESMIRA_ENHANCE_API COlvekAlg
{
public:
    // frameSize is the band count M; 0 chooses it from the rate (16 up to 12000 Hz, 32 up to
    // 24000 Hz, 64 above). bitsPerSample only sets the clip level; samples are always 16-bit.
    //
    // An object that cannot work on its arguments builds nothing and leaves every sample as it is
    // (IsActive() is false): a rate below 8000, a band count that is not a power of two from 2 to
    // 256, or a rate whose half exceeds 1000 × M (the harmonic mask needs at least one band per
    // 1000 Hz).
    COlvekAlg(std::uint32_t sampleRate, std::uint32_t bitsPerSample, std::uint32_t frameSize);
    ~COlvekAlg();
    COlvekAlg(const COlvekAlg&) = delete;
    COlvekAlg& operator=(const COlvekAlg&) = delete;

    // Noise reduction of count samples in place, with automatic gain control when agc is true.
    // Samples after the last whole step of H are left untouched. Returns 1.
    int Apply(std::int16_t* samples, std::uint32_t count, bool agc);
    // Removal of the bands around every multiple of 1000 Hz, in place; with enable false the samples
    // are only rounded and clipped. Returns 1.
    int HarmonicFilter(std::int16_t* samples, std::uint32_t count, bool enable);

    // Reorders M band values: direction 1 turns bank order into band order (value k covering
    // k × rate / 2M to (k + 1) × rate / 2M Hz); any other direction turns band order back.
    void Order(const double* source, double* target, int direction) const;

    [[nodiscard]] bool IsActive() const { return m_bActive; }
    std::uint32_t SampleRate() const { return m_nSampleRate; }
    int BandCount() const { return m_nBands; }
    int StepLength() const { return m_nStep; }
    double ClipLevel() const { return m_dClipLevel; }
    std::uint32_t LowBand() const { return m_nLowBand; }
    std::uint32_t HighBand() const { return m_nHighBand; }
    double SpeechBandThreshold() const { return m_dSpeechBandThreshold; }
    double Level() const { return m_dLevel; }
    double AutomaticGain() const { return m_dGain; }
    // M entries in band order: 1.0 keeps a band, 0.0 removes it (empty when not active).
    const std::vector<double>& HarmonicMask() const { return m_harmonicMask; }

private:
    // One step of H values in place.
    void Apply(double* frame, bool agc);
    void HarmonicFilter(double* frame, bool enable);

    template <typename StepFunction>
    void RunSteps(std::int16_t* samples, std::uint32_t count, StepFunction step);
    void AnalyseBothChains(const double* frame);
    [[nodiscard]] bool SpeechPresent(const CNoiseEstimator& estimator) const;
    void UpdateAutomaticGain(const double* chainB, bool speech);
    void BuildHarmonicMask();

    // Fixed settings.
    static constexpr int kLevelHistoryLength = 40;
    static constexpr std::uint32_t kSpeechBandLowHz = 500;
    static constexpr std::uint32_t kSpeechBandHighHz = 3500;
    static constexpr int kEstimatorMaxWindow = 2000;
    static constexpr double kPresenceThreshold = 0.25;
    static constexpr double kMagnitudeSmoothing = 0.9;
    static constexpr double kNoiseSmoothing = 0.995;
    static constexpr double kGainSmoothing = 0.99;
    static constexpr double kChainAFloor = 0.5;
    static constexpr double kChainBFloorRequested = 0.05;
    static constexpr double kMaxGain = 40.0;
    static constexpr double kTargetLevel = 14000.0;
    static constexpr double kGainRiseSmoothing = 0.98;
    static constexpr double kGainRelax = 0.9995;
    static constexpr double kSpeechBandFraction = 0.3;
    static constexpr double kSpeechToNoise = 2.0;

    std::uint32_t m_nSampleRate;
    bool m_bActive = false;
    int m_nBands = 0; // M
    int m_nStep = 0;  // H
    double m_dClipLevel = 0.0;
    std::uint32_t m_nLowBand = 0;  // lo
    std::uint32_t m_nHighBand = 0; // hi
    double m_dSpeechBandThreshold = 0.0;
    double m_dLevelThreshold = 0.0; // 14000 / 40
    double m_dFloorA = 0.0;
    double m_dFloorB = 0.0;

    AlignedVector<double> m_gainsA;
    AlignedVector<double> m_gainsB;
    AlignedVector<double> m_product;
    AlignedVector<double> m_productB;
    std::vector<double> m_harmonicMask;       // band order
    AlignedVector<double> m_harmonicMaskBank; // the same in bank order
    std::vector<int> m_speechBandPositions;   // bank positions of bands lo to hi - 1

    // The level history as a ring: m_nNewestLevel is where the newest value is; the value i steps
    // older sits i places after it (modulo 40).
    std::array<double, kLevelHistoryLength> m_levelHistory{};
    int m_nNewestLevel = 0;
    double m_dLevel = 0.0; // L
    double m_dGain = 1.0;  // G
    double m_dPrevGain = 1.0;

    std::unique_ptr<CLappedTransform> m_pTransformA;
    std::unique_ptr<CLappedTransform> m_pTransformB;
    std::unique_ptr<CNoiseEstimator> m_pEstimatorA;
    std::unique_ptr<CNoiseEstimator> m_pEstimatorB;

    // Both chains get the same frames, so their analyses and noise estimates are equal at every
    // step: while that holds they are computed once, by chain A. HarmonicFilter runs chain A alone,
    // which ends the equality; from then on each chain analyses for itself.
    bool m_bChainsShareAnalysis = true;

    const EnhanceKernels& m_kernels;
};

} // namespace tesmira::enhance
