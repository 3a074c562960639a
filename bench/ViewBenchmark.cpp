// What one block of recording costs the waveform view, apart from the screen: COSCView::Update with
// a block of 1024 samples of speech-like sound (16 kHz, 2048-byte blocks, display time 136, as while
// recording), on a view of the main window's size, drawn off-screen. Reports `core_percent`: the
// view's CPU time per second of recording (15.625 blocks), in percent of one core.
// bench/window_cpu.sh measures the whole program on a real X server.

#include "display/COSCView.h"
#include "settings/DialogControls.h"

#include <QApplication>
#include <QFrame>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{

constexpr int kBlockSamples = 1024;
constexpr double kBlocksPerSecond = 16000.0 / kBlockSamples;

// Syllables: tone bursts of changing pitch and loudness, every third one a pause of faint noise.
std::vector<std::int16_t> Speech(int seconds)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds) * 16000);
    std::uint32_t noise = 1;
    for (std::size_t n = 0; n < samples.size(); ++n)
    {
        noise = noise * 1664525u + 1013904223u;
        const std::size_t syllable = n / 2400;
        if (syllable % 3 == 2)
        {
            samples[n] = static_cast<std::int16_t>(static_cast<int>(noise >> 24) - 128);
            continue;
        }
        const double loud = 4000.0 + static_cast<double>(syllable * 7919 % 24000);
        const double pitch = 0.02 + static_cast<double>(syllable % 5) * 0.013;
        samples[n] = static_cast<std::int16_t>(loud * std::sin(pitch * static_cast<double>(n)) *
                                               std::sin(3.14159 * static_cast<double>(n % 2400) / 2400.0));
    }
    return samples;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void BM_ViewBlock(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    QWidget window;
    window.resize(width + 40, height + 40);
    auto* frame = new QFrame(&window);
    frame->setGeometry(10, 10, width, height);
    tesmira::settings::SetDlgCtrlId(frame, 1002);
    tesmira::display::COSCView view;
    if (!view.Create(&window, 1002))
    {
        state.SkipWithError("no view");
        return;
    }
    view.Update(nullptr, 0, QStringLiteral("Ready"));
    view.Reset(2048 * 136 / 2);
    const std::vector<std::int16_t> speech = Speech(20);
    std::vector<std::int16_t> block(kBlockSamples);
    std::size_t at = 0;
    const QString status = QStringLiteral("Recording");
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state)
    {
        if (at + kBlockSamples > speech.size())
            at = 0;
        std::copy_n(speech.begin() + static_cast<std::ptrdiff_t>(at), kBlockSamples, block.begin());
        at += kBlockSamples;
        view.Update(block.data(), kBlockSamples, status);
        benchmark::ClobberMemory();
    }
    const double perBlock = (ThreadCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
    state.counters["core_percent"] = 100.0 * kBlocksPerSecond * perBlock;
}
// The main window's view, and a wider one.
BENCHMARK(BM_ViewBlock)->Args({476, 178})->Args({960, 300})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Off-screen: the figure is the view's drawing, not an X server's.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
