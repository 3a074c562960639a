#pragma once
// Plain transcription of the algorithm object: both chains computed in full at every step, the
// level history shifted value by value, samples rounded with floor. The fast library code must give
// exactly its 16-bit output.

#include "ReferenceLappedTransform.h"
#include "ReferenceNoiseEstimator.h"

#include <cstdint>
#include <vector>

namespace tesmira::enhance::reference
{

class ReferenceOlvekAlg
{
public:
    // Takes only arguments the algorithm can work on (rate at least 8000, M a power of two).
    ReferenceOlvekAlg(std::uint32_t rate, std::uint32_t bits, std::uint32_t frameSize);

    int Apply(std::int16_t* samples, std::uint32_t count, bool agc);
    int HarmonicFilter(std::int16_t* samples, std::uint32_t count, bool enable);

    double G = 1.0;
    double L = 0.0;

private:
    void ApplyStep(double* frame, bool agc);
    void HarmonicStep(double* frame, bool enable);
    void Order(const double* source, double* target, int direction) const;
    template <typename Step> void Drive(std::int16_t* samples, std::uint32_t count, Step step);

    std::uint32_t m_nRate;
    std::uint32_t M;
    std::uint32_t H;
    double m_dClip;
    std::uint32_t lo;
    std::uint32_t hi;
    double m_dSpeechThreshold;
    double m_dLevelThreshold;
    double m_dFloorA;
    double m_dFloorB;
    std::vector<double> GA, GB, XA, XB, product, history, mask;
    double m_dPrevGain = 1.0;
    ReferenceLappedTransform m_transformA;
    ReferenceNoiseEstimator m_estimatorA;
    ReferenceLappedTransform m_transformB;
    ReferenceNoiseEstimator m_estimatorB;
};

} // namespace tesmira::enhance::reference
