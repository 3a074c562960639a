/*
 * Splits a signal into M complex-modulated bands and rebuilds it, H = M / 2 samples per call. The
 * constructor computes the tables once and hands the kernels raw pointers to them; Forward,
 * Inverse and InversePair then manage the sliding windows and phases around the kernel calls.
 * Analysis and synthesis keep separate phases and buffers but share one output buffer, so band
 * values have to be used before the next synthesis on the same object. Each call advances its own
 * phase modulo H, so the order and number of calls are part of the state.
 */
#include "enhance/CLappedTransform.h"

#include "enhance/EnhanceConstants.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>

namespace tesmira::enhance
{

namespace
{

// The FFT's stage recurrence: the twiddle of each stage starts at (1, 0) and is advanced by the
// stage's root, which starts at (-1, 0) and is halved in angle after every stage. Visits every
// twiddle in the order the butterflies use them.
template <typename Visit> void WalkTwiddles(std::int16_t direction, int order, Visit&& visit)
{
    // The root of stage 0 is a half turn. For direction 1 the next roots are (0, -1) and then
    // about (0.707, -0.707); any other direction gives positive sines.
    double c1 = -1.0;
    double c2 = 0.0;
    int span = 1;
    for (int stage = 0; stage < order; ++stage)
    {
        double u1 = 1.0;
        double u2 = 0.0;
        for (int j = 0; j < span; ++j)
        {
            visit(stage, span, j, u1, u2);
            // The new real part waits in z because the line for u2 still needs the old u1.
            const double z = u1 * c1 - u2 * c2;
            u2 = u1 * c2 + u2 * c1;
            u1 = z;
        }
        // Half-angle formulas: both lines need the old c1, so the sine has to be computed before
        // c1 is replaced.
        c2 = std::sqrt((1.0 - c1) / 2.0);
        if (direction == 1)
            c2 = -c2;
        c1 = std::sqrt((1.0 + c1) / 2.0);
        span <<= 1;
    }
}

// Puts both arrays into bit-reversed index order (the swap walk of the radix-2 transform).
void BitReverse(int points, double* re, double* im)
{
    const int half = points >> 1;
    int j = 0;
    // j is always the bit reversal of i; for 8 points it runs 0, 4, 2, 6, 1, 5, 3. The loop stops
    // before the last index, which maps to itself: there j has all bits set, and the carry loop
    // below would bring both k and j to 0 and never end.
    for (int i = 0; i < points - 1; ++i)
    {
        // Each pair is met twice, once from either side; swapping only when i < j keeps the second
        // visit from undoing the first.
        if (i < j)
        {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        // Adds one to j from the top bit downwards: set bits are cleared until a clear one is
        // found, which is then set.
        int k = half;
        while (k <= j)
        {
            j -= k;
            k >>= 1;
        }
        j += k;
    }
}

inline void Butterfly(double* re, double* im, int i, int i1, double u1, double u2)
{
    const double t1 = u1 * re[i1] - u2 * im[i1];
    const double t2 = u1 * im[i1] + u2 * re[i1];
    // The differences are stored first because they need re[i] and im[i] before the sums overwrite
    // them.
    re[i1] = re[i] - t1;
    im[i1] = im[i] - t2;
    re[i] = re[i] + t1;
    im[i] = im[i] + t2;
}

int OrderOf(int bands)
{
    // Adding 0.5 before floor rounds to the nearest integer, so a quotient of logarithms slightly
    // below 3 still gives order 3 for 8 bands.
    return static_cast<int>(std::floor(std::log10(static_cast<double>(bands)) / std::log10(2.0) + 0.5));
}

} // namespace

CLappedTransform::CLappedTransform(int bands)
    : m_nBands(bands), m_nStep(static_cast<int>(std::floor(bands * 0.5 + 0.5))), m_nOrder(OrderOf(bands)),
      m_kernels(SelectKernels())
{
    // Other counts would not fit the FFT: 48 bands would round to order 6, which means 64 points
    // over arrays of 48 values.
    if (!IsValidBandCount(bands))
        throw std::invalid_argument("CLappedTransform: band count must be a power of two from 2 to 256");
    const auto m = static_cast<std::size_t>(m_nBands);
    const auto h = static_cast<std::size_t>(m_nStep);
    const std::size_t window = kWindowBlocks * m;
    m_analysisRotCos.assign(h * m, 0.0);
    m_analysisRotSin.assign(h * m, 0.0);
    m_synthesisRotCos.assign(h * m, 0.0);
    m_synthesisRotSinNeg.assign(h * m, 0.0);
    m_twiddleCos.assign(m, 0.0);
    m_twiddleSin.assign(m, 0.0);
    m_analysisCos.assign(window, 0.0);
    m_analysisSin.assign(window, 0.0);
    m_synthesisCos.assign(window, 0.0);
    m_synthesisSin.assign(window, 0.0);
    m_bitReversed.assign(m, 0);
    m_fftForwardRe.assign(m, 0.0);
    m_fftForwardIm.assign(m, 0.0);
    m_fftInverseRe.assign(m, 0.0);
    m_fftInverseIm.assign(m, 0.0);
    m_history.assign(2 * window, 0.0);
    m_accumulator.assign(2 * window, 0.0);
    m_output.assign(m, 0.0);
    BuildTables();
    // The kernels see the tables through these raw pointers, so they are taken after all sizes are
    // set; resizing a vector later would leave its pointer dangling.
    m_tables = BankTables{m_nBands,
                          m_nStep,
                          m_nOrder,
                          m_bitReversed.data(),
                          m_analysisCos.data(),
                          m_analysisSin.data(),
                          m_synthesisCos.data(),
                          m_synthesisSin.data(),
                          m_twiddleCos.data(),
                          m_twiddleSin.data(),
                          m_analysisRotCos.data(),
                          m_analysisRotSin.data(),
                          m_synthesisRotCos.data(),
                          m_synthesisRotSinNeg.data(),
                          m_fftForwardRe.data(),
                          m_fftForwardIm.data(),
                          m_fftInverseRe.data(),
                          m_fftInverseIm.data()};
}

CLappedTransform::~CLappedTransform() = default;

void CLappedTransform::BuildTables()
{
    const int bands = m_nBands;
    const int step = m_nStep;
    const double m = static_cast<double>(bands);
    const double phi = kTwoPi / m;
    const double sqrt2 = std::sqrt(2.0);
    const double points = static_cast<double>(1 << m_nOrder);

    // Rotation per band and phase. The forward FFT's division by its point count is a power-of-two
    // scale, so it is exact whether applied to the FFT result or to this table.
    for (int l = 0; l < bands; ++l)
    {
        for (int t = 0; t < step; ++t)
        {
            // Since phi * step is pi, the angle is -pi * (l - 0.25) * t; band 1 at phase 1 gives
            // -0.75 pi. When H is a multiple of 8, phase H would be a whole number of turns, so
            // wrapping to 0 continues the rotation without a jump.
            const double a = -(((phi * (l + 0.25)) - phi * 0.5) * t * step);
            const double rc = std::cos(a) / sqrt2;
            const double rs = std::sin(a) / sqrt2;
            const std::size_t at = static_cast<std::size_t>(t) * bands + l;
            m_analysisRotCos[at] = rc / points;
            m_analysisRotSin[at] = rs / points;
            m_synthesisRotCos[at] = rc;
            m_synthesisRotSinNeg[at] = -rs;
        }
    }

    for (int k = 0; k < bands; ++k)
    {
        // The angle is -pi * k / (2M), a quarter turn spread over one block: k = M / 2 gives -pi /
        // 4.
        const double b = (kPi / m) * (-2) * 0.25 * k;
        m_twiddleCos[k] = std::cos(b);
        m_twiddleSin[k] = std::sin(b);
    }

    // Windowed-sinc prototypes of 8M + 1 points centred on 4M; the last point is not used.
    const int window = kWindowBlocks * bands;
    const int centre = window / 2;
    std::vector<double> hann(static_cast<std::size_t>(window) + 1);
    double hannMax = 0.0;
    for (int n = 0; n <= window; ++n)
    {
        hann[n] = 0.5 - 0.5 * std::cos(n * kTwoPi / window);
        hannMax = std::max(hannMax, std::fabs(hann[n]));
    }
    for (int b = 0; b < kWindowBlocks; ++b)
    {
        for (int j = 0; j < bands; ++j)
        {
            const int n = b * bands + j;
            double sincAnalysis = 1.0;
            double sincSynthesis = 1.0;
            // At the centre the quotient would be 0 / 0; the sinc's limit there is the 1.0 already
            // set.
            if (n != centre)
            {
                // The analysis sinc has its zeros every 2M points from the centre, the synthesis
                // sinc every M points.
                const double xa = ((n - centre) * kPi) / (2 * bands);
                const double xs = ((n - centre) * kPi) / bands;
                sincAnalysis = std::sin(xa) / xa;
                sincSynthesis = std::sin(xs) / xs;
            }
            const double ha = hann[n] * sincAnalysis / hannMax;
            const double hs = hann[n] * sincSynthesis / hannMax;
            // Whole quarter turns per block: even blocks land in the cosine table and odd ones in
            // the sine table, the other entry being zero up to rounding. The turn within a block
            // is left to m_twiddleCos and m_twiddleSin.
            const int qa = 4 - b;
            m_analysisCos[n] = ha * std::cos(qa * kPi * 0.5);
            m_analysisSin[n] = ha * std::sin(qa * kPi * 0.5);
            const int qs = b - 4;
            // This equals pi * (n - centre) / (2M), so the angle runs on across block borders;
            // block 4 with j = M / 2 gives pi / 4. Here the turn within the block is part of the
            // table.
            const double c = (j * kPi / 2) / m + qs * kPi / 2;
            m_synthesisCos[n] = std::cos(c) * hs;
            m_synthesisSin[n] = std::sin(c) * hs;
        }
    }

    // Bit-reversed positions and the FFT twiddles of both directions, in butterfly order.
    for (int i = 0; i < bands; ++i)
    {
        // With M = 8, index 3 (binary 011) becomes 6 (110).
        int reversed = 0;
        for (int bit = 0; bit < m_nOrder; ++bit)
            reversed |= ((i >> bit) & 1) << (m_nOrder - 1 - bit);
        m_bitReversed[i] = reversed;
    }
    WalkTwiddles(1, m_nOrder,
                 [this](int, int span, int j, double u1, double u2)
                 {
                     // The stages before this one hold 1 + 2 + ... + span / 2 = span - 1 twiddles,
                     // so this one starts there. For M = 8 the stages start at 0, 1 and 3, and the
                     // last entry used is 6.
                     m_fftForwardRe[span - 1 + j] = u1;
                     m_fftForwardIm[span - 1 + j] = u2;
                 });
    WalkTwiddles(-1, m_nOrder,
                 [this](int, int span, int j, double u1, double u2)
                 {
                     m_fftInverseRe[span - 1 + j] = u1;
                     m_fftInverseIm[span - 1 + j] = u2;
                 });
}

bool CLappedTransform::FFT(std::int16_t direction, int order, double* re, double* im) const
{
    const int points = 1 << order;
    // Only the bank's own size has prepared tables; other orders recompute their twiddles on every
    // call. Both arrays must hold 2^order values.
    if (order == m_nOrder)
    {
        m_kernels.fft(m_tables, direction == 1, re, im);
        return true;
    }
    BitReverse(points, re, im);
    WalkTwiddles(direction, order,
                 [&](int, int span, int j, double u1, double u2)
                 {
                     // One twiddle serves every group of its stage: with 8 points, span 2 and j =
                     // 1, the pairs are (1, 3) and (5, 7).
                     for (int i = j; i < points; i += 2 * span)
                         Butterfly(re, im, i, i + span, u1, u2);
                 });
    if (direction == 1)
    {
        for (int i = 0; i < points; ++i)
        {
            re[i] /= points;
            im[i] /= points;
        }
    }
    return true;
}

void CLappedTransform::Forward(const double* samples)
{
    const int bands = m_nBands;
    const int step = m_nStep;
    const int window = kWindowBlocks * bands;

    // Slide the history window by H and append the new samples.
    if (m_nHistoryStart + window + step > 2 * window)
    {
        // With M = 64 the start moves from 0 to 512 in steps of 32, and the next call lands here.
        // The 480 values still needed are copied to the front; source and target cannot overlap,
        // because the start is a full window in.
        std::copy(m_history.begin() + m_nHistoryStart + step, m_history.begin() + m_nHistoryStart + window,
                  m_history.begin());
        m_nHistoryStart = 0;
    }
    else
    {
        m_nHistoryStart += step;
    }
    assert(static_cast<std::size_t>(m_nHistoryStart + window) <= m_history.size());
    double* history = m_history.data() + m_nHistoryStart;
    std::copy(samples, samples + step, history + window - step);

    // The kernels index their twiddle tables by the phase: one outside the step reads past them.
    assert(m_nAnalysisPhase >= 0 && m_nAnalysisPhase < step);
    m_kernels.analyse(m_tables, history, m_nAnalysisPhase, m_output.data());
    if (++m_nAnalysisPhase == step)
        m_nAnalysisPhase = 0;
}

void CLappedTransform::Inverse(const double* bandValues)
{
    m_kernels.synthesise(m_tables, bandValues, m_nSynthesisPhase, AccumulatorWindow(), m_output.data());
    FinishInverse();
}

void CLappedTransform::InversePair(CLappedTransform& first, const double* firstValues,
                                   CLappedTransform& second, const double* secondValues)
{
    // The pair kernel takes one set of tables and one phase, so both must match; the tables depend
    // on the band count alone. Phases part when one bank runs an extra Inverse, as
    // COlvekAlg::HarmonicFilter does on chain A.
    if (first.m_nBands != second.m_nBands || first.m_nSynthesisPhase != second.m_nSynthesisPhase)
    {
        first.Inverse(firstValues);
        second.Inverse(secondValues);
        return;
    }
    first.m_kernels.synthesisePair(first.m_tables, firstValues, secondValues, first.m_nSynthesisPhase,
                                   first.AccumulatorWindow(), second.AccumulatorWindow(),
                                   first.m_output.data(), second.m_output.data());
    first.FinishInverse();
    second.FinishInverse();
}

void CLappedTransform::FinishInverse()
{
    const int step = m_nStep;
    const int window = kWindowBlocks * m_nBands;
    assert(m_nSynthesisPhase >= 0 && m_nSynthesisPhase < step);
    if (++m_nSynthesisPhase == step)
        m_nSynthesisPhase = 0;
    // Slide the accumulator window by H; everything past its end is kept at zero.
    double* acc = AccumulatorWindow();
    // Same wrap rule as in Forward, but the rest of the buffer must also be cleared: later
    // syntheses add into it, and old values there would be heard again.
    if (m_nAccumulatorStart + window + step > 2 * window)
    {
        std::copy(acc + step, acc + window, m_accumulator.begin());
        std::fill(m_accumulator.begin() + (window - step), m_accumulator.end(), 0.0);
        m_nAccumulatorStart = 0;
    }
    else
    {
        m_nAccumulatorStart += step;
    }
}

void CLappedTransform::StepBack()
{
    // Phase 0 wraps to H - 1. The accumulator stays as it is, so a call on a new object only makes
    // synthesis run one phase behind analysis.
    m_nSynthesisPhase = (m_nSynthesisPhase > 0 ? m_nSynthesisPhase : m_nStep) - 1;
}

void CLappedTransform::CopyAnalysisStateFrom(const CLappedTransform& other)
{
    // The copy takes a window of this transform's size out of the other's history.
    assert(other.m_nBands == m_nBands && other.m_nStep == m_nStep);
    const int window = kWindowBlocks * m_nBands;
    const auto from = other.m_history.begin() + other.m_nHistoryStart;
    std::copy(from, from + window, m_history.begin());
    // The copied window sits at the front whatever the other's start was. Older values behind it
    // do no harm, since Forward overwrites each stretch before it enters the window. The synthesis
    // phase and accumulator remain this object's own.
    m_nHistoryStart = 0;
    m_nAnalysisPhase = other.m_nAnalysisPhase;
}

} // namespace tesmira::enhance
