#pragma once
// Plain transcription of the noise estimator's update, the reference for the library's one.

#include <vector>

namespace tesmira::enhance::reference
{

class ReferenceNoiseEstimator
{
public:
    ReferenceNoiseEstimator(int wmax, double theta, double alpha, double beta, int bands);
    void Update(const double* X);

    std::vector<double> P;
    std::vector<double> A;
    std::vector<double> B;
    std::vector<double> N;

private:
    int m_nBands;
    double m_dAlpha;
    double m_dOneMinusAlpha;
    double m_dBeta;
    double m_dOneMinusBeta;
    double m_dTheta;
    int m_nWmax;
    int m_nW = 16;
    int m_nC;
    int m_nF = 0;
};

} // namespace tesmira::enhance::reference
