/*
 * Synthesises a mono speech track first, then mixes it into each channel with separate noise and
 * hum, and rounds the sum to 16 bits. One random generator drives the whole speech track, so the
 * order and number of its draws are part of the result: an added or moved draw changes everything
 * after it. The noise of each channel comes from its own generator, seeded from the same spec. The
 * resonators and the pulse phase carry their state across syllables, so samples have to be
 * computed in time order.
 */
#include "EnhanceSignals.h"

#include <algorithm>
#include <cmath>

namespace tesmira::testdata
{

namespace
{

constexpr double kPi = 3.14159265358979323846;

// splitmix64: small, fast and identical everywhere.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next()
    {
        // The state advances by a fixed odd step and the mixing works on a copy, so the sequence
        // depends on the seed alone; unsigned overflow wraps by definition.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
    // is at least 0 and always below 1.
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Between(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    // Roughly Gaussian, unit variance (sum of four uniforms).
    double Gauss() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508075688772; }

private:
    std::uint64_t m_state;
};

// Two-pole resonator at a centre frequency with a bandwidth, normalised to roughly unit peak gain.
class Resonator
{
public:
    // Sets the coefficients but leaves the two past outputs alone, so the ringing of one syllable
    // runs on into the next. A narrower bandwidth puts r closer to 1: 80 Hz at a rate of 16000
    // gives r of about 0.984 and a gain of about 0.016. For positive bandwidths r stays below 1,
    // which keeps the filter stable.
    void Tune(double centre, double bandwidth, double rate)
    {
        const double r = std::exp(-kPi * bandwidth / rate);
        m_a1 = -2.0 * r * std::cos(2.0 * kPi * centre / rate);
        m_a2 = r * r;
        m_gain = 1.0 - r;
    }
    double Run(double x)
    {
        const double y = m_gain * x - m_a1 * m_y1 - m_a2 * m_y2;
        // The older output is overwritten first; in the other order both would hold the new value.
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

private:
    double m_a1 = 0.0, m_a2 = 0.0, m_gain = 0.0, m_y1 = 0.0, m_y2 = 0.0;
};

// The speech track uses the resonators and the pulse phase of one instance; the background loop
// makes one per channel and uses just its pink value.
struct ChannelState
{
    Resonator formants[3];
    Resonator hiss;
    double pink = 0.0;
    double pulsePhase = 0.0;
};

} // namespace

std::vector<std::int16_t> MakeNoisySpeech(const NoisySpeechSpec& spec)
{
    const double rate = spec.sampleRate;
    // The fraction is cut off, and a length of zero gives an empty result.
    const auto frames = static_cast<std::size_t>(spec.seconds * rate);
    const int channels = std::max(1, spec.channels);
    std::vector<double> speech(frames, 0.0);
    Random random(spec.seed);

    // The speech track: talk spurts of several syllables separated by pauses.
    ChannelState voice;
    std::size_t at = static_cast<std::size_t>(random.Between(0.2, 0.8) * rate);
    while (at < frames)
    {
        // Uniform stays below 1, so a spurt has 2 to 9 syllables.
        const int syllables = 2 + static_cast<int>(random.Uniform() * 8);
        // Some spurts are whispered, some shouted (and clip), so the gain control meets both.
        const double loudness = random.Uniform() < 0.15 ? random.Between(1.5, 3.0) : random.Between(0.1, 1.2);
        for (int s = 0; s < syllables && at < frames; ++s)
        {
            const auto length = static_cast<std::size_t>(random.Between(0.12, 0.32) * rate);
            const double peak = spec.speechPeak * loudness * random.Between(0.35, 1.0);
            const bool voiced = random.Uniform() < 0.8;
            const double f0Start = random.Between(95.0, 230.0);
            const double f0End = f0Start * random.Between(0.8, 1.2);
            // A braced list is evaluated from left to right, so these three draws happen in a
            // fixed order; as arguments of a function call their order would be up to the
            // compiler.
            const double vowel[3] = {random.Between(300.0, 850.0), random.Between(850.0, 2300.0),
                                     random.Between(2300.0, 3400.0)};
            for (int f = 0; f < 3; ++f)
                voice.formants[f].Tune(std::min(vowel[f], 0.45 * rate), 80.0 + 40.0 * f, rate);
            // The cap keeps the centre below half the sample rate. At 8000 Hz it is 3200 Hz and
            // cuts many of the draws, while the formants' cap of 3600 Hz there is above their
            // highest draw.
            voice.hiss.Tune(std::min(random.Between(2500.0, 6000.0), 0.4 * rate), 1500.0, rate);
            for (std::size_t i = 0; i < length && at + i < frames; ++i)
            {
                const double progress = static_cast<double>(i) / static_cast<double>(length);
                // Rises from 0 to 1 at mid-syllable and falls back towards 0, so syllables start
                // and end without a click.
                const double envelope = std::sin(kPi * progress);
                double sample;
                if (voiced)
                {
                    const double f0 = f0Start + (f0End - f0Start) * progress;
                    // The phase counts pitch periods: 120 Hz at a rate of 16000 adds 0.0075 per
                    // sample, which gives a pulse about every 133 samples. Subtracting 1 instead
                    // of clearing keeps the remainder, so the pitch does not drift through
                    // rounding to whole samples.
                    voice.pulsePhase += f0 / rate;
                    double excitation = 0.0;
                    if (voice.pulsePhase >= 1.0)
                    {
                        voice.pulsePhase -= 1.0;
                        excitation = 1.0;
                    }
                    excitation += 0.02 * random.Gauss();
                    sample = voice.formants[0].Run(excitation) * 1.0 +
                             voice.formants[1].Run(excitation) * 0.6 +
                             voice.formants[2].Run(excitation) * 0.3;
                    sample *= 6.0;
                }
                else
                {
                    sample = voice.hiss.Run(random.Gauss()) * 1.2;
                }
                speech[at + i] = peak * envelope * sample;
            }
            at += length + static_cast<std::size_t>(random.Between(0.02, 0.12) * rate);
        }
        at += static_cast<std::size_t>(random.Between(0.3, 1.6) * rate);
    }

    // Background: per channel its own coloured noise and a 50 Hz hum; the second channel hears the
    // talker a little later and quieter.
    std::vector<std::int16_t> out(frames * static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c)
    {
        // Seed 1 gives 7920 for the first channel and 7921 for the second, so their noise differs
        // while the speech stays the same for any number of channels.
        Random noise(spec.seed * 7919u + static_cast<std::uint64_t>(c) + 1u);
        ChannelState state;
        // At 16000 Hz the step is 11 samples (11.2 cut off): channel 0 has no delay, channel 1 has
        // 11, channel 2 has 22.
        const auto delay = static_cast<std::size_t>(c) * static_cast<std::size_t>(0.0007 * rate);
        const double speechScale = c == 0 ? 1.0 : 0.8;
        for (std::size_t i = 0; i < frames; ++i)
        {
            // The two factors belong together: 0.3122² / (1 - 0.95²) is about 1, so the smoothed
            // noise keeps unit variance and noiseLevel is its RMS. Changing one alone would alter
            // the level.
            state.pink = 0.95 * state.pink + 0.3122 * noise.Gauss();
            const double hum =
                0.15 * spec.noiseLevel * std::sin(2.0 * kPi * 50.0 * static_cast<double>(i) / rate);
            // The test also protects the unsigned subtraction, which would wrap to a huge index
            // for the first samples.
            const double talker = i >= delay ? speech[i - delay] * speechScale : 0.0;
            const double value = talker + spec.noiseLevel * state.pink + hum;
            // Clamping has to come before the cast, because converting a double outside the range
            // of int16_t is undefined.
            const double clipped = std::clamp(std::floor(value + 0.5), -32768.0, 32767.0);
            out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(clipped);
        }
    }
    return out;
}

} // namespace tesmira::testdata
