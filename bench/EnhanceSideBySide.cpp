// Side by side: the same 10 minutes of 16 kHz noisy speech through our enhancement (Apply with gain
// control, blocks of the audio threads' size), speexdsp's preprocessor (denoise + AGC, 160-sample
// frames) and WebRTC noise suppression (10 ms frames), each timed in CPU seconds of this thread.
// Prints each one's real-time factor (seconds of audio per CPU second) and ours relative to each.
//
//   enhance_side_by_side [--repeat N]    best of N runs each (default 3)

#include "EnhanceSignals.h"
#include "enhance/COlvekAlg.h"

#include <speex/speex_preprocess.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr std::uint32_t kRate = 16000;
constexpr double kSeconds = 600.0;

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Best CPU time of `repeat` runs, each on a fresh copy of the input and a fresh processor.
double BestSeconds(int repeat, const std::vector<std::int16_t>& input,
                   const std::function<void(std::vector<std::int16_t>&)>& run)
{
    double best = 1e300;
    for (int r = 0; r < repeat; ++r)
    {
        std::vector<std::int16_t> work = input;
        const double start = ThreadCpuSeconds();
        run(work);
        best = std::min(best, ThreadCpuSeconds() - start);
    }
    return best;
}

void RunOurs(std::vector<std::int16_t>& samples)
{
    tesmira::enhance::COlvekAlg alg(kRate, 16, 0);
    const std::size_t block = 1024; // 2048-byte blocks at 16 kHz
    for (std::size_t at = 0; at < samples.size(); at += block)
        alg.Apply(samples.data() + at, static_cast<std::uint32_t>(std::min(block, samples.size() - at)),
                  true);
}

void RunSpeex(std::vector<std::int16_t>& samples)
{
    const int frame = 160;
    SpeexPreprocessState* state = speex_preprocess_state_init(frame, static_cast<int>(kRate));
    int on = 1;
    speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_DENOISE, &on);
    if (speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_AGC, &on) != 0)
        std::fprintf(stderr, "speexdsp: this build has no AGC; timing denoise only\n");
    for (std::size_t at = 0; at + frame <= samples.size(); at += frame)
        speex_preprocess_run(state, samples.data() + at);
    speex_preprocess_state_destroy(state);
}

void RunWebRtc(std::vector<std::int16_t>& samples)
{
    std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create());
    apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kHigh);
    apm->noise_suppression()->Enable(true);
    webrtc::AudioFrame frame;
    const std::size_t perFrame = kRate / 100;
    for (std::size_t at = 0; at + perFrame <= samples.size(); at += perFrame)
    {
        frame.UpdateFrame(0, 0, samples.data() + at, perFrame, static_cast<int>(kRate),
                          webrtc::AudioFrame::kNormalSpeech, webrtc::AudioFrame::kVadUnknown, 1);
        if (apm->ProcessStream(&frame) != webrtc::AudioProcessing::kNoError)
        {
            std::fprintf(stderr, "webrtc: ProcessStream failed\n");
            std::exit(1);
        }
        std::memcpy(samples.data() + at, frame.data_, perFrame * sizeof(std::int16_t));
    }
}

} // namespace

int main(int argc, char** argv)
{
    int repeat = 3;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
    }

    tesmira::testdata::NoisySpeechSpec spec;
    spec.sampleRate = kRate;
    spec.seconds = kSeconds;
    spec.seed = 31;
    const std::vector<std::int16_t> input = tesmira::testdata::MakeNoisySpeech(spec);

    const double ours = BestSeconds(repeat, input, RunOurs);
    const double speex = BestSeconds(repeat, input, RunSpeex);
    const double webrtc = BestSeconds(repeat, input, RunWebRtc);

    std::printf("%.0f s of 16 kHz noisy speech, best CPU time of %d run(s) each\n", kSeconds, repeat);
    std::printf("%-40s %10s %14s\n", "processor", "CPU s", "x real time");
    std::printf("%-40s %10.3f %14.0f\n", "tesmira COlvekAlg::Apply (agc on)", ours, kSeconds / ours);
    std::printf("%-40s %10.3f %14.0f\n", "speexdsp preprocess (denoise + AGC)", speex, kSeconds / speex);
    std::printf("%-40s %10.3f %14.0f\n", "WebRTC noise suppression (high)", webrtc, kSeconds / webrtc);
    std::printf("ours / speexdsp: %.2fx    ours / WebRTC NS: %.2fx\n", speex / ours, webrtc / ours);
    return 0;
}
