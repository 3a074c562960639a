/*
 * Builds sine tones and measures the size of a stretch of samples. Tone computes in double and
 * ToneSamples rounds its result, while Peak and Rms measure a half-open range so that a test can
 * leave out the start of a signal.
 */
#include "SignalMeasure.h"

#include <algorithm>
#include <cmath>

namespace tesmira::enhance::test
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
}

std::vector<double> Tone(double frequency, double rate, double amplitude, std::size_t count)
{
    std::vector<double> values(count);
    for (std::size_t n = 0; n < count; ++n)
        values[n] = amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(n) / rate);
    return values;
}

// The amplitude has to stay within 32767, or the rounded value does not fit the 16-bit sample.
std::vector<std::int16_t> ToneSamples(double frequency, double rate, double amplitude, std::size_t count)
{
    const std::vector<double> values = Tone(frequency, rate, amplitude, count);
    std::vector<std::int16_t> samples(count);
    for (std::size_t n = 0; n < count; ++n)
        samples[n] = static_cast<std::int16_t>(std::lround(values[n]));
    return samples;
}

// The end must not exceed the size, as the index is not checked; an empty range gives 0.
double Peak(const std::vector<double>& values, std::size_t from, std::size_t to)
{
    double peak = 0.0;
    for (std::size_t n = from; n < to; ++n)
        peak = std::max(peak, std::fabs(values[n]));
    return peak;
}

double Peak(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to)
{
    double peak = 0.0;
    for (std::size_t n = from; n < to; ++n)
        peak = std::max(peak, std::fabs(static_cast<double>(samples[n])));
    return peak;
}

double Rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    // Sums in double, since a few full-scale squares of about 1.07e9 would already overflow a
    // 32-bit int.
    for (std::size_t n = from; n < to; ++n)
        sum += static_cast<double>(samples[n]) * samples[n];
    // An empty range gives 0 instead of dividing zero by zero.
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

} // namespace tesmira::enhance::test
