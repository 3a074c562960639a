#pragma once
// A plain, slow transcription of the filter bank's steps, kept as the reference that the fast
// library code is tested against: every array the steps name, every loop in the order given.

#include <cstdint>
#include <vector>

namespace tesmira::enhance::reference
{

class ReferenceLappedTransform
{
public:
    explicit ReferenceLappedTransform(int bands);

    void Forward(const double* samples);
    void Inverse(const double* bandValues);
    void StepBack();
    const std::vector<double>& Output() const { return m_output; }

    static bool FFT(std::int16_t direction, int order, double* re, double* im);

private:
    int m_nBands;
    int m_nStep;
    int m_nBlocks;
    std::vector<std::vector<double>> m_rotationCos; // [band][phase]
    std::vector<std::vector<double>> m_rotationSin;
    std::vector<double> m_twiddleCos;
    std::vector<double> m_twiddleSin;
    std::vector<double> m_analysisCos;
    std::vector<double> m_analysisSin;
    std::vector<double> m_synthesisCos;
    std::vector<double> m_synthesisSin;
    std::vector<double> m_history;
    std::vector<double> m_accumulator;
    int m_nAnalysisPhase = 0;
    int m_nSynthesisPhase = 0;
    std::vector<double> m_output;
    std::vector<double> m_analysisRe;
    std::vector<double> m_analysisIm;
    std::vector<double> m_synthesisRe;
    std::vector<double> m_synthesisIm;
    std::vector<double> m_repeatRe;
    std::vector<double> m_repeatIm;
};

} // namespace tesmira::enhance::reference
