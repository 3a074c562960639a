/*
 * Splits a signal into M real band values per H = M/2 new samples and rebuilds samples from them.
 * Forward windows the last 8M samples, folds them into M points, and applies a twiddle, an FFT and
 * a phase rotation; Inverse undoes the rotation, runs the inverse FFT, repeats the block eight
 * times, windows it and overlap-adds. Both write their result to m_output, so it has to be read
 * before the next call. Each direction keeps its own phase counter and buffers, so the two must
 * advance in step, one call each per H samples.
 */
#include "ReferenceLappedTransform.h"

#include <cmath>
#include <utility>

namespace tesmira::enhance::reference
{

namespace
{
const double kTwoPi = 6.28318530717958;
const double kPi = 3.14159265358979;
} // namespace

ReferenceLappedTransform::ReferenceLappedTransform(int bands)
    : m_nBands(bands), m_nStep(static_cast<int>(std::floor(bands * 0.5 + 0.5))),
      m_nBlocks((8 * bands) / bands)
{
    const int M = m_nBands;
    const int H = m_nStep;
    const int L = 8 * M;
    const double phi = kTwoPi / M;

    m_rotationCos.assign(M, std::vector<double>(H));
    m_rotationSin.assign(M, std::vector<double>(H));
    for (int l = 0; l < M; ++l)
    {
        for (int t = 0; t < H; ++t)
        {
            // With H = M/2 this equals -pi * (l - 0.25) * t; for l = 1, t = 1 it is -0.75 * pi.
            // The angle repeats every 8 phases, so wrapping the counter at H is seamless when H is
            // a multiple of 8.
            const double a = -(((phi * (l + 0.25)) - phi * 0.5) * t * H);
            // The analysis and synthesis rotations each carry 1 / sqrt(2), together a half, which
            // the factor 2 in Inverse makes up for.
            m_rotationCos[l][t] = std::cos(a) / std::sqrt(2.0);
            m_rotationSin[l][t] = std::sin(a) / std::sqrt(2.0);
        }
    }

    m_twiddleCos.resize(M);
    m_twiddleSin.resize(M);
    for (int m = 0; m < M; ++m)
    {
        const double b = (kPi / M) * (-2) * 0.25 * m;
        m_twiddleCos[m] = std::cos(b);
        m_twiddleSin[m] = std::sin(b);
    }

    std::vector<double> w(L + 1), sa(L + 1), ss(L + 1), ha(L + 1), hs(L + 1);
    double wmax = 0.0;
    for (int n = 0; n <= L; ++n)
    {
        w[n] = 0.5 - 0.5 * std::cos(n * kTwoPi / L);
        if (std::fabs(w[n]) > wmax)
            wmax = std::fabs(w[n]);
    }
    for (int n = 0; n <= L; ++n)
    {
        // The sinc is 0 / 0 at the centre, so its limit 1 is set by hand. The analysis sinc has
        // zeros every 2M samples and the synthesis sinc every M, which makes the synthesis filter
        // twice as wide.
        if (n == 4 * M)
        {
            sa[n] = 1.0;
            ss[n] = 1.0;
        }
        else
        {
            const double xa = ((n - 4 * M) * kPi) / (2 * M);
            const double xs = ((n - 4 * M) * kPi) / M;
            sa[n] = std::sin(xa) / xa;
            ss[n] = std::sin(xs) / xs;
        }
        ha[n] = w[n] * sa[n] / wmax;
        hs[n] = w[n] * ss[n] / wmax;
    }

    m_analysisCos.resize(L);
    m_analysisSin.resize(L);
    m_synthesisCos.resize(L);
    m_synthesisSin.resize(L);
    for (int b = 0; b < 8; ++b)
    {
        for (int j = 0; j < M; ++j)
        {
            // Both tables turn by a quarter circle per block, with angle 0 at the window centre.
            // Synthesis also needs the ramp within a block, j * pi / (2M), in its table; analysis
            // applies that ramp after folding, as the twiddle.
            const int n = b * M + j;
            const int qa = 4 - b;
            m_analysisCos[n] = ha[n] * std::cos(qa * kPi * 0.5);
            m_analysisSin[n] = ha[n] * std::sin(qa * kPi * 0.5);
            const int qs = b - 4;
            const double c = (j * kPi / 2) / M + qs * kPi / 2;
            m_synthesisCos[n] = std::cos(c) * hs[n];
            m_synthesisSin[n] = std::sin(c) * hs[n];
        }
    }

    m_history.assign(L, 0.0);
    m_accumulator.assign(L, 0.0);
    m_output.assign(M, 0.0);
    m_analysisRe.assign(L, 0.0);
    m_analysisIm.assign(L, 0.0);
    m_synthesisRe.assign(L, 0.0);
    m_synthesisIm.assign(L, 0.0);
    m_repeatRe.assign(L, 0.0);
    m_repeatIm.assign(L, 0.0);
}

void ReferenceLappedTransform::Forward(const double* x)
{
    const int M = m_nBands;
    const int H = m_nStep;
    const int L = 8 * M;
    std::vector<double>& U = m_analysisRe;
    std::vector<double>& V = m_analysisIm;

    // The oldest sample sits at index 0. Copying upwards from H reads each value before it is
    // overwritten.
    for (int i = H; i < L; ++i)
        m_history[i - H] = m_history[i];
    for (int i = 0; i < H; ++i)
        m_history[L - H + i] = x[i];
    for (int n = 0; n < L; ++n)
    {
        U[n] = m_analysisCos[n] * m_history[n];
        V[n] = m_analysisSin[n] * m_history[n];
    }
    for (int m = 0; m < M; ++m)
    {
        for (int r = 1; r < m_nBlocks; ++r)
        {
            U[m] = U[m + r * M] + U[m];
            V[m] = V[m + r * M] + V[m];
        }
    }
    for (int m = 0; m < M; ++m)
    {
        const double u = U[m];
        const double v = V[m];
        U[m] = u * m_twiddleCos[m] - v * m_twiddleSin[m];
        V[m] = v * m_twiddleCos[m] + u * m_twiddleSin[m];
    }
    // Adding 0.5 before the floor guards against a logarithm quotient such as 3.999 for M = 16. M
    // must be a power of two, because the FFT works on 2^p points.
    const int p = static_cast<int>(std::floor(std::log10(static_cast<double>(M)) / std::log10(2.0) + 0.5));
    FFT(1, p, U.data(), V.data());
    const int a = m_nAnalysisPhase;
    // This is the real part of the spectrum times the rotation, and the imaginary part is dropped.
    for (int m = 0; m < M; ++m)
        m_output[m] = m_rotationCos[m][a] * U[m] - m_rotationSin[m][a] * V[m];
    m_nAnalysisPhase = m_nAnalysisPhase + 1;
    if (m_nAnalysisPhase == H)
        m_nAnalysisPhase = 0;
}

void ReferenceLappedTransform::Inverse(const double* z)
{
    const int M = m_nBands;
    const int H = m_nStep;
    const int L = 8 * M;
    std::vector<double>& U = m_synthesisRe;
    std::vector<double>& V = m_synthesisIm;
    const int s = m_nSynthesisPhase;
    for (int m = 0; m < M; ++m)
    {
        U[m] = m_rotationCos[m][s] * z[m];
        V[m] = -(m_rotationSin[m][s] * z[m]);
    }
    m_nSynthesisPhase = m_nSynthesisPhase + 1;
    if (m_nSynthesisPhase == H)
        m_nSynthesisPhase = 0;
    const int p = static_cast<int>(std::floor(std::log10(static_cast<double>(M)) / std::log10(2.0) + 0.5));
    FFT(-1, p, U.data(), V.data());
    std::vector<double>& R = m_repeatRe;
    std::vector<double>& I = m_repeatIm;
    for (int r = 0; r < 8; ++r)
    {
        for (int m = 0; m < M; ++m)
        {
            R[r * M + m] = U[m];
            I[r * M + m] = V[m];
        }
    }
    for (int n = 0; n < L; ++n)
        m_accumulator[n] = (m_synthesisCos[n] * R[n] - I[n] * m_synthesisSin[n]) + m_accumulator[n];
    // Only the first H entries are new; the rest of m_output keeps older values.
    for (int j = 0; j < H; ++j)
        m_output[j] = m_accumulator[j] * 2.0;
    for (int n = 0; n < L - H; ++n)
        m_accumulator[n] = m_accumulator[n + H];
    // The next call adds into these places, so they have to start at zero.
    for (int n = L - H; n < L; ++n)
        m_accumulator[n] = 0.0;
}

// Moves the synthesis phase back by one, wrapping from 0 to H - 1; with H = 8, a fresh object then
// starts Inverse at phase 7 and Forward at 0.
void ReferenceLappedTransform::StepBack()
{
    m_nSynthesisPhase = (m_nSynthesisPhase > 0 ? m_nSynthesisPhase : m_nStep) - 1;
}

bool ReferenceLappedTransform::FFT(std::int16_t dir, int p, double* re, double* im)
{
    int nn = 1;
    for (int i = 0; i < p; ++i)
        nn *= 2;

    int i2 = nn >> 1;
    int j = 0;
    // Puts the data in bit-reversed order, with j counting in reversed bits: for nn = 8 it runs 0,
    // 4, 2, 6 and so on. Testing i < j swaps each pair once.
    for (int i = 0; i < nn - 1; ++i)
    {
        if (i < j)
        {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        int k = i2;
        while (k <= j)
        {
            j -= k;
            k >>= 1;
        }
        j += k;
    }

    double c1 = -1.0;
    double c2 = 0.0;
    int l2 = 1;
    for (int l = 0; l < p; ++l)
    {
        const int l1 = l2;
        l2 <<= 1;
        double u1 = 1.0;
        double u2 = 0.0;
        for (int jj = 0; jj < l1; ++jj)
        {
            for (int i = jj; i < nn; i += l2)
            {
                const int i1 = i + l1;
                const double t1 = u1 * re[i1] - u2 * im[i1];
                const double t2 = u1 * im[i1] + u2 * re[i1];
                re[i1] = re[i] - t1;
                im[i1] = im[i] - t2;
                re[i] = re[i] + t1;
                im[i] = im[i] + t2;
            }
            const double z = u1 * c1 - u2 * c2;
            u2 = u1 * c2 + u2 * c1;
            u1 = z;
        }
        // Half-angle formulas turn the stage's rotation from 180 to 90 to 45 degrees and so on.
        // The sine must come first, as it needs the old c1.
        c2 = std::sqrt((1.0 - c1) / 2.0);
        if (dir == 1)
            c2 = -c2;
        c1 = std::sqrt((1.0 + c1) / 2.0);
    }

    // Only the forward direction divides by nn, so a forward and an inverse run restore the input.
    if (dir == 1)
    {
        for (int i = 0; i < nn; ++i)
        {
            re[i] /= nn;
            im[i] /= nn;
        }
    }
    return true;
}

} // namespace tesmira::enhance::reference
