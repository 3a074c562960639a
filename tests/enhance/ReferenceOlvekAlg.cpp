/*
 * Reduces noise in 16-bit PCM and steers an automatic gain, one step of H samples at a time. Drive
 * cuts the buffer into steps, then rounds and clips what the step function leaves in the frame.
 * ApplyStep runs two chains that differ in their gain floor, takes speech and level from chain B,
 * and mixes both outputs by the gain. HarmonicStep uses chain A's transform and work arrays, so
 * Apply and HarmonicFilter on one object share signal history. State carries over between calls.
 */
#include "ReferenceOlvekAlg.h"

#include <algorithm>
#include <cmath>

namespace tesmira::enhance::reference
{

namespace
{
std::uint32_t BandCount(std::uint32_t rate, std::uint32_t frameSize)
{
    if (frameSize != 0)
        return frameSize;
    if (rate <= 12000)
        return 16;
    if (rate <= 24000)
        return 32;
    return 64;
}
} // namespace

ReferenceOlvekAlg::ReferenceOlvekAlg(std::uint32_t rate, std::uint32_t bits, std::uint32_t frameSize)
    : m_nRate(rate), M(BandCount(rate, frameSize)), H(M >> 1), m_transformA(static_cast<int>(M)),
      m_estimatorA(2000, 0.25, 0.9, 0.995, static_cast<int>(M)), m_transformB(static_cast<int>(M)),
      m_estimatorB(2000, 0.25, 0.9, 0.995, static_cast<int>(M))
{
    // The same 16-bit limit on the clip level as the library: the samples written are 16-bit.
    m_dClip = std::pow(2, static_cast<double>(bits - 1u)) - 1;
    if (m_dClip > 32767.0)
        m_dClip = 32767.0;
    // At 8000 Hz with 16 bands lo = 2 and hi = 14, and the threshold is 13 * 0.3 = 3.9, so speech
    // needs at least four of bands 2 to 13.
    lo = (M * 500 * 2) / rate;
    hi = (M * 3500 * 2) / rate;
    m_dSpeechThreshold = static_cast<double>(hi - lo + 1u) * 0.3;
    GA.assign(M, 0.0);
    GB.assign(M, 0.0);
    XA.assign(M, 0.0);
    XB.assign(M, 0.0);
    product.assign(M, 0.0);
    history.assign(40, 0.0);
    L = 0.0;
    G = 1.0;
    m_dPrevGain = 1.0;
    m_dLevelThreshold = 14000.0 / 40.0;
    m_dFloorA = 0.5;
    m_dFloorB = 0.5 / 40.0 > 0.05 ? 0.5 / 40.0 : 0.05;
    m_transformA.StepBack();
    m_transformB.StepBack();

    mask.assign(M, 1.0);
    const std::uint32_t w = (M * 1000) / (rate / 2);
    const std::uint32_t n = M / w;
    // Zeroes the two bands that meet at each multiple of 1000 Hz. For 8000 Hz w = 4 and n = 4; the
    // last multiple is the top edge, where mask[16] would lie past the end.
    for (std::uint32_t i = 1; i <= n; ++i)
    {
        mask[i * w - 1] = 0.0;
        if (i < n)
            mask[i * w] = 0.0;
    }
}

void ReferenceOlvekAlg::Order(const double* source, double* target, int direction) const
{
    // Direction 1 puts the first half on even places going up and the second half on odd places
    // going down: with M = 16, source[8] goes to target[15]. The other direction is the exact
    // inverse. Source and target must be different arrays.
    for (std::uint32_t i = 0; i < H; ++i)
    {
        if (direction == 1)
        {
            target[2 * i] = source[i];
            target[M - 1 - 2 * i] = source[H + i];
        }
        else
        {
            target[i] = source[2 * i];
            target[H + i] = source[M - 1 - 2 * i];
        }
    }
}

template <typename Step> void ReferenceOlvekAlg::Drive(std::int16_t* samples, std::uint32_t count, Step step)
{
    const std::uint32_t steps = count / H;
    if (steps == 0)
        return;
    for (std::uint32_t s = 0; s < steps; ++s)
    {
        double frame[128];
        for (std::uint32_t j = 0; j < H; ++j)
            frame[j] = static_cast<double>(samples[s * H + j]);
        step(frame);
        for (std::uint32_t j = 0; j < H; ++j)
        {
            double v = std::floor(frame[j] + 0.5);
            if (v > m_dClip)
                v = m_dClip;
            if (v < -m_dClip)
                v = -m_dClip;
            samples[s * H + j] = static_cast<std::int16_t>(v);
        }
    }
}

int ReferenceOlvekAlg::Apply(std::int16_t* samples, std::uint32_t count, bool agc)
{
    Drive(samples, count, [&](double* frame) { ApplyStep(frame, agc); });
    return 1;
}

int ReferenceOlvekAlg::HarmonicFilter(std::int16_t* samples, std::uint32_t count, bool enable)
{
    Drive(samples, count, [&](double* frame) { HarmonicStep(frame, enable); });
    return 1;
}

void ReferenceOlvekAlg::ApplyStep(double* frame, bool agc)
{
    // 1, 2: analysis of both chains.
    m_transformA.Forward(frame);
    Order(m_transformA.Output().data(), XA.data(), 1);
    m_estimatorA.Update(XA.data());
    m_transformB.Forward(frame);
    Order(m_transformB.Output().data(), XB.data(), 1);
    m_estimatorB.Update(XB.data());

    // 3: band gains, chain A then chain B.
    struct Chain
    {
        ReferenceNoiseEstimator& estimator;
        std::vector<double>& gains;
        double floor;
    };
    for (Chain chain : {Chain{m_estimatorA, GA, m_dFloorA}, Chain{m_estimatorB, GB, m_dFloorB}})
    {
        for (std::uint32_t k = 0; k < M; ++k)
        {
            const double P = chain.estimator.P[k];
            const double N = chain.estimator.N[k];
            double d;
            if (P == 0)
                d = 1;
            else if (N > P)
                d = 0;
            else
                d = (P - N) / P;
            // A clear signal takes its gain at once, otherwise the gain drifts by 1 percent. P =
            // 400, N = 100 sets 0.75; P = 200 then gives 0.5 * 0.01 + 0.75 * 0.99 = 0.7475.
            if (N * 3 < P)
                chain.gains[k] = d;
            else
                chain.gains[k] = d * (1 - 0.99) + chain.gains[k] * 0.99;
            if (chain.gains[k] < chain.floor)
                chain.gains[k] = chain.floor;
        }
    }

    // 4: speech decision.
    int count = 0;
    for (std::uint32_t k = lo; k < hi; ++k)
    {
        if (m_estimatorB.N[k] * 2.0 < m_estimatorB.P[k])
            ++count;
    }
    const bool speech = count > m_dSpeechThreshold;

    // 5, 6: synthesis.
    for (std::uint32_t k = 0; k < M; ++k)
        product[k] = GA[k] * XA[k];
    Order(product.data(), XA.data(), 0);
    m_transformA.Inverse(XA.data());
    std::vector<double> a(m_transformA.Output().begin(), m_transformA.Output().begin() + H);
    for (std::uint32_t k = 0; k < M; ++k)
        product[k] = GB[k] * XB[k];
    Order(product.data(), XB.data(), 0);
    m_transformB.Inverse(XB.data());
    std::vector<double> b(m_transformB.Output().begin(), m_transformB.Output().begin() + H);

    // 7, 8: peak and level.
    double pk = 0.0;
    for (std::uint32_t j = 0; j < H; ++j)
    {
        if (std::fabs(b[j]) > pk)
            pk = std::fabs(b[j]);
    }
    // The level rises fast and falls slowly: from L = 100 a peak of 300 gives 200, while a peak of
    // 50 gives 95.
    if (pk > 2 * L)
        L = pk * 0.5 + 0.5 * L;
    else
        L = pk * 0.1 + L * 0.9;

    // 9: level history.
    for (int i = 38; i >= 0; --i)
        history[i + 1] = history[i];
    // The shift above runs downwards so that no value is copied twice; history[39] is now the
    // level of 39 steps ago.
    history[0] = L;

    // 10, 11: target gain and gain.
    double g;
    // This branch also covers L = 0, which the division below could not take.
    if (m_dLevelThreshold > L)
        g = 40.0;
    else
        g = (m_dLevelThreshold / L) * 40.0;
    // A lower target is taken at once, but a rise moves only 2 percent of the way per step and
    // needs both speech and a growing level.
    if (g <= G)
        G = g;
    else if (speech && history[39] < history[0])
        G = g * (1 - 0.98) + G * 0.98;
    if (!speech && G > 2.0)
        G = (1 - 0.9995) + 0.9995 * G;

    // 12, 13: output.
    for (std::uint32_t j = 0; j < H; ++j)
    {
        if (!agc)
        {
            frame[j] = b[j];
        }
        else
        {
            // The gain ramps across the step and reaches G at j = H - 1, so the next step
            // continues without a jump. At gain 1 w is 1 and the output is chain A alone; at 40 it
            // is 40 times chain B; at 20.5 it is 20 * b + 0.5 * a.
            const double Gj = m_dPrevGain + (G - m_dPrevGain) * (j + 1) / H;
            double w = (40.0 - Gj) / (40.0 - 1);
            if (w > 1)
                w = 1;
            frame[j] = 40.0 * ((1 - w) * b[j]) + w * a[j];
        }
    }
    // Updated with agc off too, so switching it on later ramps from the current gain.
    m_dPrevGain = G;
}

void ReferenceOlvekAlg::HarmonicStep(double* frame, bool enable)
{
    // The frame stays as read, so Drive only rounds and clips it, and the transform's history does
    // not advance.
    if (!enable)
        return;
    m_transformA.Forward(frame);
    Order(m_transformA.Output().data(), XA.data(), 1);
    for (std::uint32_t k = 0; k < M; ++k)
        product[k] = mask[k] * XA[k];
    Order(product.data(), XA.data(), 0);
    m_transformA.Inverse(XA.data());
    for (std::uint32_t j = 0; j < H; ++j)
        frame[j] = m_transformA.Output()[j];
}

} // namespace tesmira::enhance::reference
