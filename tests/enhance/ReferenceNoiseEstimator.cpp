/*
 * Tracks a noise magnitude per band. P smooths the input, B holds the minimum of P in the current
 * window, and A carries the previous window's minimum on. After the start-up, N moves towards P
 * only where theta * P is below A, so a sudden rise in level leaves it unchanged.
 */
#include "ReferenceNoiseEstimator.h"

#include <cmath>

namespace tesmira::enhance::reference
{

ReferenceNoiseEstimator::ReferenceNoiseEstimator(int wmax, double theta, double alpha, double beta, int bands)
    : P(bands, 32767.0), A(bands, 32767.0), B(bands, 32767.0), N(bands, 32767.0), m_nBands(bands),
      m_dAlpha(alpha), m_dOneMinusAlpha(1 - alpha), m_dBeta(beta), m_dOneMinusBeta(1 - beta), m_dTheta(theta),
      m_nWmax(wmax), m_nC(wmax / 2)
{
}

void ReferenceNoiseEstimator::Update(const double* X)
{
    const int M = m_nBands;
    m_nF = m_nF + 1;
    if (m_nF > 1000)
        m_nF = 1000;
    if (m_nF < 200)
    {
        for (int k = 0; k < M; ++k)
            N[k] = P[k];
    }
    for (int k = 0; k < M; ++k)
        P[k] = std::fabs(X[k]) * m_dOneMinusAlpha + P[k] * m_dAlpha;
    m_nC = m_nC + 1;
    // With wmax 2000 the count starts at 1000, so the first update already rolls over and doubles
    // the window to 32.
    if (m_nC > m_nW)
    {
        m_nW = 2 * m_nW;
        if (m_nW > m_nWmax)
            m_nW = m_nWmax;
        m_nC = 0;
        for (int k = 0; k < M; ++k)
            A[k] = B[k];
        for (int k = 0; k < M; ++k)
            B[k] = P[k];
    }
    else
    {
        for (int k = 0; k < M; ++k)
        {
            if (A[k] > P[k])
                A[k] = P[k];
            if (B[k] > P[k])
                B[k] = P[k];
        }
    }
    for (int k = 0; k < M; ++k)
    {
        if (m_dTheta * P[k] < A[k])
            N[k] = m_dOneMinusBeta * P[k] + m_dBeta * N[k];
    }
}

} // namespace tesmira::enhance::reference
