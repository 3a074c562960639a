// Speed of the speech enhancement, in seconds of audio processed per second of CPU (the counter
// "x_realtime"): Apply at 8, 16 and 48 kHz with and without gain control, HarmonicFilter, and the
// filter bank's Forward and Inverse on their own.

#include "EnhanceSignals.h"
#include "audio/BlockSize.h"
#include "enhance/CLappedTransform.h"
#include "enhance/COlvekAlg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

using tesmira::enhance::CLappedTransform;
using tesmira::enhance::COlvekAlg;

// Samples per block by the audio threads' block size rule (16-bit samples).
std::uint32_t BlockSamples(std::uint32_t rate)
{
    return static_cast<std::uint32_t>(tesmira::audio::BlockSizeForRate(rate) / 2);
}

const std::vector<std::int16_t>& Speech(std::uint32_t rate)
{
    static std::vector<std::vector<std::int16_t>> cache;
    static std::vector<std::uint32_t> rates;
    for (std::size_t i = 0; i < rates.size(); ++i)
        if (rates[i] == rate)
            return cache[i];
    tesmira::testdata::NoisySpeechSpec spec;
    spec.sampleRate = rate;
    spec.seconds = 10.0;
    spec.seed = 21;
    rates.push_back(rate);
    cache.push_back(tesmira::testdata::MakeNoisySpeech(spec));
    return cache.back();
}

// Runs the whole 10-second signal through one long-lived object per iteration, block by block as
// the audio threads do (each block copied in first, as a device would deliver it).
template <typename Process> void RunBlocks(benchmark::State& state, std::uint32_t rate, Process process)
{
    const std::vector<std::int16_t>& input = Speech(rate);
    const std::uint32_t block = BlockSamples(rate);
    std::vector<std::int16_t> work(block);
    COlvekAlg alg(rate, 16, 0);
    for (auto _ : state)
    {
        for (std::size_t at = 0; at < input.size(); at += block)
        {
            const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(block, input.size() - at));
            std::memcpy(work.data(), input.data() + at, count * sizeof(std::int16_t));
            process(alg, work.data(), count);
            benchmark::DoNotOptimize(work.data());
        }
        benchmark::ClobberMemory();
    }
    const double seconds = static_cast<double>(input.size()) / rate;
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Apply(benchmark::State& state)
{
    const auto rate = static_cast<std::uint32_t>(state.range(0));
    const bool agc = state.range(1) != 0;
    RunBlocks(state, rate,
              [agc](COlvekAlg& alg, std::int16_t* samples, std::uint32_t count)
              { alg.Apply(samples, count, agc); });
}
BENCHMARK(BM_Apply)
    ->ArgNames({"rate", "agc"})
    ->ArgsProduct({{8000, 16000, 48000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_HarmonicFilter(benchmark::State& state)
{
    const auto rate = static_cast<std::uint32_t>(state.range(0));
    RunBlocks(state, rate,
              [](COlvekAlg& alg, std::int16_t* samples, std::uint32_t count)
              { alg.HarmonicFilter(samples, count, true); });
}
BENCHMARK(BM_HarmonicFilter)
    ->ArgName("rate")
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(48000)
    ->Unit(benchmark::kMillisecond);

// One Forward or one Inverse per iteration, on a bank of M bands at a rate using that M.
void BankBenchmark(benchmark::State& state, bool forward)
{
    const auto bands = static_cast<int>(state.range(0));
    const double rate = bands == 16 ? 8000.0 : bands == 32 ? 16000.0 : 48000.0;
    CLappedTransform bank(bands);
    bank.StepBack();
    const std::vector<std::int16_t>& speech = Speech(static_cast<std::uint32_t>(rate));
    std::vector<double> input(4096);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = speech[i + 20000];
    std::size_t at = 0;
    const auto step = static_cast<std::size_t>(bank.Step());
    for (auto _ : state)
    {
        if (forward)
            bank.Forward(&input[at]);
        else
            bank.Inverse(&input[at]);
        benchmark::DoNotOptimize(bank.Output());
        at = at + static_cast<std::size_t>(bands) < input.size() - static_cast<std::size_t>(bands) ? at + step
                                                                                                   : 0;
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(step) / rate * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_Forward(benchmark::State& state)
{
    BankBenchmark(state, true);
}
void BM_Inverse(benchmark::State& state)
{
    BankBenchmark(state, false);
}
BENCHMARK(BM_Forward)->ArgName("M")->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(BM_Inverse)->ArgName("M")->Arg(16)->Arg(32)->Arg(64);

} // namespace

BENCHMARK_MAIN();
