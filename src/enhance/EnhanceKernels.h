#pragma once
// The per-step inner loops of the enhancement, written once and compiled for several instruction
// sets (EnhanceKernelsBaseline.cpp, EnhanceKernelsAvx2.cpp, EnhanceKernelsAvx512.cpp); the widest
// one the processor runs is chosen at start. Every variant performs the same IEEE operations in the
// same order per value, so all give the same results: only how many values one instruction handles
// differs. (Nothing here is contracted into fused multiply-add: the library is built with
// -ffp-contract=off.)

#include "enhance/EnhanceExport.h"

#include <cstdint>

namespace tesmira::enhance
{

// The filter bank's tables and sizes, as the kernels see them.
struct BankTables
{
    int bands; // M
    int step;  // H
    int order; // p, 2^p = M
    const int* bitReversed;
    const double* analysisCos; // 8M
    const double* analysisSin;
    const double* synthesisCos; // 8M
    const double* synthesisSin;
    const double* twiddleCos; // M
    const double* twiddleSin;
    const double* analysisRotCos; // H × M, phase-major, carrying the forward FFT's 1 / M
    const double* analysisRotSin;
    const double* synthesisRotCos; // H × M, phase-major
    const double* synthesisRotSinNeg;
    const double* fftForwardRe; // M - 1 twiddles per direction, in butterfly order
    const double* fftForwardIm;
    const double* fftInverseRe;
    const double* fftInverseIm;
};

// The noise estimator's per-band arrays.
struct EstimatorBands
{
    double* smoothed;    // P
    double* minimumPrev; // A
    double* minimumCur;  // B
    double* noise;       // N
};

// The settings of one noise-estimate step.
struct EstimateStep
{
    double alpha; // magnitude smoothing a
    double oneMinusAlpha;
    double theta; // presence threshold
    double beta;  // noise smoothing b
    double oneMinusBeta;
    bool followPrevious; // N takes the P of the step before first (the start of a stream)
    bool windowComplete; // the search window ends: A takes B and B takes the new P
};

struct EnhanceKernels
{
    // Windows and folds the newest 8M history values, twiddles, transforms and rotates them into
    // M band values (bank order).
    void (*analyse)(const BankTables& tables, const double* history, int phase, double* bandValues);
    // Rotates and transforms M band values, adds the eight modulated copies into the accumulator
    // window and writes its first H values, doubled, to out.
    void (*synthesise)(const BankTables& tables, const double* bandValues, int phase, double* accumulator,
                       double* out);
    // Two syntheses at the same phase with the same tables, each as synthesise does it.
    void (*synthesisePair)(const BankTables& tables, const double* bandValuesA, const double* bandValuesB,
                           int phase, double* accumulatorA, double* accumulatorB, double* outA, double* outB);
    // The FFT of the tables' order on re / im in natural order; forward includes the 1 / M scale.
    void (*fft)(const BankTables& tables, bool forward, double* re, double* im);

    // One step of the noise estimate on every band: (N = P when following the previous step),
    // P = |X| (1 - a) + P a, then the minima (A = min(A, P) and B = min(B, P) as "replace when
    // greater", or A = B and B = P when the window is complete), then N = (1 - b) P + b N where
    // theta P < A. Each band on its own, in one pass.
    void (*updateEstimate)(const double* bandValues, EstimatorBands bands, const EstimateStep& step,
                           int count);
    // The per-band gains of one chain from P and N, smoothed, with a floor.
    void (*bandGains)(const double* smoothed, const double* noise, double* gains, double floor, double keep,
                      double take, int bands);
    // The same for two chains that share P, N and their band values, each chain's gains then
    // multiplied onto the band values (product = gains × values) in the same pass.
    void (*bandGainsPairWithProducts)(const double* smoothed, const double* noise, const double* values,
                                      double* gainsA, double floorA, double* productA, double* gainsB,
                                      double floorB, double* productB, double keep, double take, int bands);
    // target = gains × values.
    void (*multiply)(const double* gains, const double* values, double* target, int bands);
    // Largest |x| of count values (0 for none).
    double (*peakMagnitude)(const double* values, int count);
    // The gain-controlled output of a step: the gain ramps from previous to current across the step;
    // up to unity the output is chain A's (a), the amplified part comes from chain B (b).
    void (*mixGain)(const double* a, const double* b, double* frame, double previous, double current,
                    double maxGain, int step);
    // floor(x + 0.5) clipped to ±clip, into 16-bit samples.
    void (*roundSamples)(const double* frame, std::int16_t* samples, double clip, int count);
};

// The kernels for this processor: the widest set it runs, unless TESMIRA_ENHANCE_KERNELS
// (baseline, avx2 or avx512) asks for a narrower one. Chosen once per process.
TESMIRA_ENHANCE_API const EnhanceKernels& SelectKernels();

// Whether this processor can run a set ("baseline", "avx2", "avx512").
TESMIRA_ENHANCE_API bool KernelsSupported(const char* name);

// One set per instruction set (defined in the matching source file), exported so that tests can
// hold every variant to the same results.
namespace kernels_baseline
{
extern TESMIRA_ENHANCE_API const EnhanceKernels kSet;
}
namespace kernels_avx2
{
extern TESMIRA_ENHANCE_API const EnhanceKernels kSet;
}
namespace kernels_avx512
{
extern TESMIRA_ENHANCE_API const EnhanceKernels kSet;
}

} // namespace tesmira::enhance
