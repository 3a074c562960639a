#pragma once
// Small helpers of the enhancement tests: test tones and their measured size.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesmira::enhance::test
{

// amplitude × sin(2π f n / rate) for n = 0..count-1.
std::vector<double> Tone(double frequency, double rate, double amplitude, std::size_t count);
// The same tone rounded to 16-bit samples.
std::vector<std::int16_t> ToneSamples(double frequency, double rate, double amplitude, std::size_t count);

// Largest magnitude of values [from, to).
double Peak(const std::vector<double>& values, std::size_t from, std::size_t to);
double Peak(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to);
double Rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to);

} // namespace tesmira::enhance::test
