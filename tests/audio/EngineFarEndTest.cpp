// "Record the far end too" through the sound-server backend on the tests' private PulseAudio and
// PipeWire servers. A call program plays the far end into the speakerphone's loudspeaker; the
// recording mixes that loudspeaker's monitor into what the microphone hears: the file holds the sum
// of both sides (clamped at full scale, never wrapped), aligned within one block; with the setting
// off it holds the microphone alone; the loudspeaker pulled out ends the recording with a message
// that names it, keeping the file; either side made anew under its name for a moment leaves the
// recording going, its time silent and told. Where the far end cannot be had, the user is asked before
// anything is recorded.

#include "EngineTestSupport.h"

#include "audio/EngineTexts.h"

#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseWaveDeviceService.h"

#include "TestSandbox.h"
#include "TestSoundServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <sstream>
#include <thread>
#include <utility>

namespace tesmira::audio::test
{
namespace
{

using namespace std::chrono_literals;
using Kind = EngineEvent::Kind;

// The speakerphone the microphone belongs to, and a second unit whose loudspeaker plays the far end,
// so each side carries its own signal. In the fixture's speakerphones the microphone hears exactly
// what is played into the unit's own loudspeaker.
constexpr const char* kNearCard = "Olvek SPEAK 410 USB";
constexpr const char* kFarCard = "Olvek SPEAK 710 USB";
constexpr std::size_t kBlockSamples = 1024;

std::vector<std::int16_t> Sine(double hertz, double amplitude, std::size_t samples)
{
    std::vector<std::int16_t> out(samples);
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * hertz * i / 16000.0)));
    return out;
}

std::vector<std::int16_t> Square(std::size_t halfPeriod, std::int16_t level, std::size_t samples)
{
    std::vector<std::int16_t> out(samples);
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = (i / halfPeriod) % 2 == 0 ? level : static_cast<std::int16_t>(-level);
    return out;
}

std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return out;
}

// The amplitude of the `hertz` component of the samples [from, from + count) (a whole number of periods).
double AmplitudeAt(const std::vector<std::int16_t>& samples, double hertz, std::size_t from,
                   std::size_t count)
{
    std::complex<double> sum;
    for (std::size_t i = from; i < from + count; ++i)
        sum += static_cast<double>(samples[i]) * std::polar(1.0, -2 * std::numbers::pi * hertz * i / 16000.0);
    return 2.0 * std::abs(sum) / static_cast<double>(count);
}

// The same for the last `count` samples, as the median of eight windows of a tenth of a second each
// (40 periods of 400 Hz, 100 of 1000 Hz), so one hole a loaded server leaves does not change it.
double Amplitude(const std::vector<std::int16_t>& samples, double hertz, std::size_t count)
{
    constexpr std::size_t kWindow = 1600;
    std::vector<double> amplitudes;
    for (std::size_t from = samples.size() - count; from + kWindow <= samples.size(); from += count / 8)
        amplitudes.push_back(AmplitudeAt(samples, hertz, from, kWindow));
    std::nth_element(amplitudes.begin(), amplitudes.begin() + amplitudes.size() / 2, amplitudes.end());
    return amplitudes[amplitudes.size() / 2];
}

class EngineFarEnd : public EngineFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override
    {
        m_server = tesmira::test::MakeTestSoundServer(GetParam(), Folder() / "server");
        if (!m_server->MissingTools().empty())
            GTEST_SKIP() << "not installed: " << m_server->MissingTools();
        std::string error;
        ASSERT_TRUE(m_server->Start(16000, error)) << error;
        m_near = m_server->AddSpeakerphone("near", "SPEAK 410 Mono", kNearCard);
        ASSERT_EQ(m_near.size(), 2u) << m_server->Log();
        m_far = m_server->AddSpeakerphone("far", "SPEAK 710 Mono", kFarCard);
        ASSERT_EQ(m_far.size(), 2u) << m_server->Log();
        m_sandbox.SetEnv("PULSE_SERVER", m_server->ServerAddress());
        m_config.RecordingDevice = kNearCard;
        m_config.PlaybackDevice = kFarCard;
        m_config.RecordFarEnd = 1;
        UseDevices(std::make_unique<platform::PulseWaveDeviceService>(
            std::make_shared<platform::PulseConnection>()));
    }

    void TearDown() override
    {
        for (const pid_t player : m_players)
            tesmira::test::TestSoundServer::EndTool(player);
        if (m_server)
            m_server->Stop();
    }

    // Plays `samples` into a sink as a call program would, and waits until the server plays it.
    void Play(const std::string& sink, const std::vector<std::int16_t>& samples)
    {
        const std::filesystem::path file = Folder() / (sink + ".wav");
        WriteWav(file, PcmFormat(1, 16000, 16), samples);
        m_players.push_back(
            m_server->StartTool({"paplay", "--device=" + sink, file.string()}, Folder() / (sink + ".out")));
        const std::size_t playing = m_players.size();
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        for (;;)
        {
            std::string inputs;
            m_server->RunTool({"pactl", "list", "short", "sink-inputs"}, &inputs);
            std::size_t lines = 0;
            std::istringstream list(inputs);
            for (std::string line; std::getline(list, line);)
                lines += line.empty() ? 0 : 1;
            if (lines >= playing)
                return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "paplay did not start\n"
                                                                  << m_server->Log();
            std::this_thread::sleep_for(50ms);
        }
    }

    // Records until `blocks` blocks reached the window (with a pause after `pauseAfter` blocks, when
    // not 0), then stops; the file's samples, which are what the window was shown (its waveform).
    std::vector<std::int16_t> Record(std::size_t blocks, std::size_t pauseAfter = 0)
    {
        EXPECT_TRUE(StartRecording());
        if (pauseAfter != 0)
        {
            EXPECT_TRUE(m_log.WaitFor(Kind::Block, pauseAfter, 30s)) << m_server->Log();
            Engine().SetTransportState(TransportState::PauseRecording);
            std::this_thread::sleep_for(700ms); // the pause's length; the blocks are waited for below
            Engine().SetTransportState(TransportState::Recording);
        }
        EXPECT_TRUE(m_log.WaitFor(Kind::Block, blocks, 30s)) << m_server->Log();
        Engine().Stop();
        EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNormal);
        EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
        const std::vector<std::uint8_t> data = ReadWavData(RecordFile());
        std::vector<std::uint8_t> shown;
        for (const EngineEvent& event : m_log.Of(Kind::Block))
            shown.insert(shown.end(), event.block.bytes.begin(), event.block.bytes.end());
        EXPECT_TRUE(shown == data) << "the waveform shows what is written";
        return Samples(data);
    }

    tesmira::test::TestSandbox m_sandbox;
    std::unique_ptr<tesmira::test::TestSoundServer> m_server;
    std::vector<int> m_near;
    std::vector<int> m_far;
    std::vector<pid_t> m_players;
};

// 400 Hz at the microphone, 1000 Hz from the far end: with the setting on the file holds both at
// their own level, with it off the microphone's alone.
TEST_P(EngineFarEnd, TheRecordingHoldsBothSidesOnlyWithTheSettingOn)
{
    Play("near_spk", Sine(400, 6000, 16000 * 30));
    Play("far_spk", Sine(1000, 6000, 16000 * 30));
    for (const bool farEnd : {true, false})
    {
        SCOPED_TRACE(farEnd ? "far end on" : "far end off");
        m_config.RecordFarEnd = farEnd ? 1 : 0;
        m_log.Clear();
        const std::vector<std::int16_t> samples = Record(40);
        EXPECT_EQ(Engine().FarEndDeviceId() >= 0, farEnd);
        ASSERT_GE(samples.size(), 40 * kBlockSamples);
        EXPECT_NEAR(Amplitude(samples, 400, 12800), 6000, 300);
        if (farEnd)
            EXPECT_NEAR(Amplitude(samples, 1000, 12800), 6000, 300);
        else
            EXPECT_LT(Amplitude(samples, 1000, 12800), 60);
    }
}

// Before the call starts nothing plays into the loudspeaker: its monitor still delivers (silence),
// so the recording runs with the microphone's sound.
TEST_P(EngineFarEnd, AQuietLoudspeakerGivesSilenceAndTheRecordingRuns)
{
    Play("near_spk", Sine(400, 6000, 16000 * 30));
    const std::vector<std::int16_t> samples = Record(25);
    EXPECT_GE(Engine().FarEndDeviceId(), 0);
    ASSERT_GE(samples.size(), 25 * kBlockSamples);
    EXPECT_NEAR(Amplitude(samples, 400, 12800), 6000, 300);
}

// One loud square wave into the one speakerphone: its microphone hears what its loudspeaker plays,
// so both sides carry the same wave and the sum of two full-scale halves must clamp. Where the two
// sides agree the file holds exactly +-32767/-32768 (a wrap would show as +-5536); where one side
// is ahead of the other they cancel to 0, for as many samples per edge as the sides are apart. A
// pause in the middle keeps them together.
TEST_P(EngineFarEnd, BothSidesAreAlignedWithinOneBlockAndFullScaleClampsWithoutWrapping)
{
    m_config.PlaybackDevice = kNearCard;
    constexpr std::size_t kHalfPeriod = 2048;
    Play("near_spk", Square(kHalfPeriod, 30000, 16000 * 30));
    const std::vector<std::int16_t> samples = Record(60, 30);
    // The block being filled at the pause comes back with what it holds.
    ASSERT_GE(samples.size(), 59 * kBlockSamples);

    // From the first sample where both sides play to the last one.
    std::size_t first = samples.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) >= 32767)
        {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first + 4 * kHalfPeriod, last) << "the two sides never played together";
    std::size_t apart = 0;
    std::size_t oneSide = 0;
    std::size_t other = 0;
    for (std::size_t i = first; i <= last; ++i)
    {
        const int value = samples[i];
        if (value == 0)
            ++apart;
        else if (std::abs(value) == 30000)
            ++oneSide; // a hole in one side (silence there)
        else if (value != 32767 && value != -32768)
            ++other;
    }
    EXPECT_EQ(other, 0u) << "samples neither clamped, cancelled nor one side's";
    const std::size_t span = last - first + 1;
    std::cout << "[ far end ] " << GetParam() << ": " << oneSide << " of " << span
              << " samples hold one side only\n";
    EXPECT_LT(oneSide, span / 50) << "holes in one side";
    // Each half period holds `offset` samples where the sides disagree.
    const double offset = static_cast<double>(apart) * kHalfPeriod / static_cast<double>(span);
    std::cout << "[ far end ] " << GetParam() << ": the two sides are " << offset << " samples ("
              << offset / 16.0 << " ms) apart\n";
    RecordProperty("OffsetSamples", std::to_string(offset));
    EXPECT_LT(offset, static_cast<double>(kBlockSamples)) << "not aligned within one block";
}

TEST_P(EngineFarEnd, TheLoudspeakerPulledOutEndsTheRecordingKeepingTheFileAndSaysSo)
{
    Play("near_spk", Sine(400, 6000, 16000 * 30));
    Play("far_spk", Sine(1000, 6000, 16000 * 30));
    Engine().SetDeviceReturnPatience(500ms);
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 12, 30s));
    m_server->UnloadModule(m_far[1]);
    m_server->UnloadModule(m_far[0]);
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 15s));
    Engine().Stop();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, text::kSpeakerDisconnectedWhileRecording);

    std::size_t shown = 0;
    for (const EngineEvent& event : m_log.Of(Kind::Block))
        shown += event.block.bytes.size();
    const auto data = ReadWavData(RecordFile());
    EXPECT_GE(data.size(), 12 * 2 * kBlockSamples);
    EXPECT_EQ(data.size(), shown);
}

// Each side of the call made anew under its name (the microphone's source; the loudspeaker, its sink
// with its monitor): the recording goes on with both sides, its file follows the wall clock and the
// user is told how long a side was away.
TEST_P(EngineFarEnd, EitherSideGoneForAMomentLeavesTheRecordingGoingWithBothSides)
{
    for (const bool loudspeaker : {false, true})
    {
        SCOPED_TRACE(loudspeaker ? "the loudspeaker" : "the microphone");
        m_log.Clear();
        for (const pid_t player : std::exchange(m_players, {}))
            tesmira::test::TestSoundServer::EndTool(player);
        Play("near_spk", Sine(400, 6000, 16000 * 30));
        Play("far_spk", Sine(1000, 6000, 16000 * 30));
        ASSERT_TRUE(StartRecording());
        ASSERT_TRUE(m_log.WaitFor(Kind::Block, 1, 30s));
        const auto firstBlock = std::chrono::steady_clock::now();
        ASSERT_TRUE(m_log.WaitFor(Kind::Block, 12, 30s));
        if (loudspeaker)
        {
            // The server would move the call program's stream onto the other unit's loudspeaker.
            tesmira::test::TestSoundServer::EndTool(m_players.back());
            m_players.pop_back();
            ASSERT_TRUE(m_server->UnloadModule(m_far[1]));
            ASSERT_TRUE(m_server->UnloadModule(m_far[0]));
            m_far = m_server->AddSpeakerphone("far", "SPEAK 710 Mono", kFarCard);
            ASSERT_EQ(m_far.size(), 2u) << m_server->Log();
            Play("far_spk", Sine(1000, 6000, 16000 * 30)); // the call program plays on into the new sink
        }
        else
        {
            ASSERT_TRUE(m_server->UnloadModule(m_near[1]));
            m_near[1] = m_server->AddSpeakerphoneSource("near", "SPEAK 410 Mono", kNearCard);
            ASSERT_GE(m_near[1], 0) << m_server->Log();
        }
        const std::size_t blocks = m_log.Count(Kind::Block);
        ASSERT_TRUE(m_log.WaitFor(Kind::Block, blocks + 25, 30s)) << "the recording did not go on\n"
                                                                  << m_server->Log();
        Engine().Stop();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - firstBlock).count() + 0.064;
        EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNormal);
        EXPECT_EQ(m_log.Count(Kind::StopRequest), 0u);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text.rfind(
                      "The microphone or the loudspeaker recorded as the far end was away for ", 0),
                  0u)
            << Boxes()[0].text;
        const double away = SecondsAway(Boxes()[0].text);
        EXPECT_GT(away, 0.0);
        EXPECT_LT(away, 3.0);
        const std::vector<std::int16_t> samples = Samples(ReadWavData(RecordFile()));
        const double inFile = static_cast<double>(samples.size()) / 16000.0;
        std::cout << "[ far end ] " << GetParam() << ": " << (loudspeaker ? "loudspeaker" : "microphone")
                  << " away " << away << " s; file " << inFile << " s for " << wall << " s of wall clock\n";
        EXPECT_GT(inFile, wall - 0.5);
        EXPECT_LT(inFile, wall + 0.2);
        EXPECT_NEAR(Amplitude(samples, 400, 12800), 6000, 300) << "the microphone's side after the return";
        EXPECT_NEAR(Amplitude(samples, 1000, 12800), 6000, 300) << "the far end's side after the return";
    }
}

// A playback device the server does not have: the user is asked before anything is recorded; No
// leaves the file alone, Yes records the microphone alone.
TEST_P(EngineFarEnd, AMissingLoudspeakerIsToldBeforeTheRecordingStarts)
{
    m_config.PlaybackDevice = "No Such Speaker";
    WriteWav(RecordFile(), PcmFormat(1, 16000, 16), Sine(400, 1000, 1600));
    const auto before = ReadWavData(RecordFile());
    EXPECT_FALSE(StartRecording());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].buttons, platform::PromptButtons::YesNo);
    EXPECT_EQ(Boxes()[0].text, "\"Record the far end too\" is on, but the far end cannot be recorded:\n"
                               "The playback device \"No Such Speaker\" is not connected.\n\n"
                               "Record only the microphone?");
    EXPECT_EQ(ReadWavData(RecordFile()), before) << "the file was touched";

    m_log.Clear();
    m_prompt.AnswerQuestions(platform::PromptResult::Yes);
    Play("far_spk", Sine(1000, 6000, 16000 * 30));
    ASSERT_TRUE(StartRecording());
    EXPECT_EQ(Engine().FarEndDeviceId(), -1);
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 20, 30s));
    Engine().Stop();
    const auto samples = Samples(ReadWavData(RecordFile()));
    ASSERT_GE(samples.size(), 20 * kBlockSamples);
    EXPECT_LT(Amplitude(samples, 1000, 12800), 60) << "the far end was recorded";
}

INSTANTIATE_TEST_SUITE_P(Servers, EngineFarEnd, ::testing::ValuesIn(tesmira::test::TestSoundServerNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace tesmira::audio::test
