#pragma once
// The filter bank of the enhancement: an oversampled, complex-modulated polyphase bank with an
// M-point FFT at its core. Every step Forward takes H = M / 2 new samples and delivers M band values
// (bank order); Inverse takes M band values and hands out H synthesised samples. A Forward followed
// by an Inverse on the same object (after the one StepBack that the algorithm object applies) passes
// the signal through, delayed by 7M samples.
//
// All tables and buffers are allocated by the constructor; Forward and Inverse allocate nothing.

#include "enhance/AlignedBuffer.h"
#include "enhance/EnhanceExport.h"
#include "enhance/EnhanceKernels.h"

#include <cstdint>
#include <vector>

namespace tesmira::enhance
{

class TESMIRA_ENHANCE_API CLappedTransform
{
public:
    // M bands; M must be a power of two of at least 2 (the FFT covers 2^p points).
    explicit CLappedTransform(int bands);
    ~CLappedTransform();
    CLappedTransform(const CLappedTransform&) = delete;
    CLappedTransform& operator=(const CLappedTransform&) = delete;

    // Analyses H new samples; the M band values (bank order) are then in Output().
    void Forward(const double* samples);
    // Synthesises H samples from M band values (bank order) into the first H positions of Output().
    void Inverse(const double* bandValues);
    // Inverse on two banks of the same band count at once, with the same results as
    // first.Inverse(firstValues) and second.Inverse(secondValues).
    static void InversePair(CLappedTransform& first, const double* firstValues, CLappedTransform& second,
                            const double* secondValues);
    // Moves the synthesis phase one step back.
    void StepBack();

    const double* Output() const { return m_output.data(); }

    int Bands() const { return m_nBands; }
    int Step() const { return m_nStep; }
    int SynthesisPhase() const { return m_nSynthesisPhase; }

    // Makes this object's analysis side (input history and analysis phase) equal to another's of the
    // same band count. The algorithm object runs its two chains' analyses once while they are equal
    // and uses this when they part.
    void CopyAnalysisStateFrom(const CLappedTransform& other);

    // In-place complex FFT of 2^order points; direction +1 is the forward transform scaled by 1 / N,
    // any other direction the unscaled inverse. Always returns true.
    bool FFT(std::int16_t direction, int order, double* re, double* im) const;

private:
    void BuildTables();
    double* AccumulatorWindow() { return m_accumulator.data() + m_nAccumulatorStart; }
    // After a synthesis: advances the phase and slides the accumulator window by H.
    void FinishInverse();

    int m_nBands; // M
    int m_nStep;  // H
    int m_nOrder; // p, FFT order, 2^p = M

    // Rotation tables stored phase-major ([t][m]); the analysis one carries the FFT's 1 / M scale,
    // the synthesis sine one carries the negation of the synthesis rotation.
    AlignedVector<double> m_analysisRotCos;
    AlignedVector<double> m_analysisRotSin;
    AlignedVector<double> m_synthesisRotCos;
    AlignedVector<double> m_synthesisRotSinNeg;
    AlignedVector<double> m_twiddleCos;
    AlignedVector<double> m_twiddleSin;
    AlignedVector<double> m_analysisCos;  // 8M
    AlignedVector<double> m_analysisSin;  // 8M
    AlignedVector<double> m_synthesisCos; // 8M
    AlignedVector<double> m_synthesisSin; // 8M

    // FFT: bit-reversed index of each position, and every butterfly's twiddle in the order the
    // stage recurrence produces them (M - 1 per direction: 1 + 2 + ... + M/2).
    AlignedVector<int> m_bitReversed;
    AlignedVector<double> m_fftForwardRe;
    AlignedVector<double> m_fftForwardIm;
    AlignedVector<double> m_fftInverseRe;
    AlignedVector<double> m_fftInverseIm;

    // The input history is a window of 8M values sliding over a buffer of 16M, and so is the
    // overlap-add accumulator: a step moves the window start by H, and only once the window reaches
    // the end of the buffer are its values moved back to the start.
    AlignedVector<double> m_history;
    int m_nHistoryStart = 0;
    AlignedVector<double> m_accumulator;
    int m_nAccumulatorStart = 0;

    int m_nAnalysisPhase = 0;
    int m_nSynthesisPhase = 0;

    AlignedVector<double> m_output; // M

    const EnhanceKernels& m_kernels;
    BankTables m_tables{};
};

} // namespace tesmira::enhance
