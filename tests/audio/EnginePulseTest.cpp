// The engine's recording through the sound-server backend on the tests' private PulseAudio and
// PipeWire servers: a speakerphone pulled out in the middle of a recording ends it as any lost
// device does, with every block taken up to then in a valid file and the user told; a source that
// is made anew under its name (or, on PulseAudio, suspended) for a moment leaves the recording
// going, its time silent and told; a pause keeps the server's sound of the pause out of the file.

#include "EngineTestSupport.h"

#include "audio/EngineTexts.h"

#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseWaveDeviceService.h"

#include "TestSandbox.h"
#include "TestSoundServer.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

namespace tesmira::audio::test
{
namespace
{

using namespace std::chrono_literals;
using Kind = EngineEvent::Kind;

constexpr const char* kCardName = "Olvek SPEAK 410 USB";
constexpr std::size_t kBlockBytes = 2048;

class EnginePulse : public EngineFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override
    {
        m_server = tesmira::test::MakeTestSoundServer(GetParam(), Folder() / "server");
        if (!m_server->MissingTools().empty())
            GTEST_SKIP() << "not installed: " << m_server->MissingTools();
        std::string error;
        ASSERT_TRUE(m_server->Start(16000, error)) << error;
        m_modules = m_server->AddSpeakerphone("usb", "SPEAK 410 Mono", kCardName);
        ASSERT_EQ(m_modules.size(), 2u) << m_server->Log();
        m_sandbox.SetEnv("PULSE_SERVER", m_server->ServerAddress());
        m_config.RecordingDevice = kCardName;
        UseDevices(std::make_unique<platform::PulseWaveDeviceService>(
            std::make_shared<platform::PulseConnection>()));
    }

    void TearDown() override
    {
        if (m_server)
            m_server->Stop();
    }

    tesmira::test::TestSandbox m_sandbox;
    std::unique_ptr<tesmira::test::TestSoundServer> m_server;
    std::vector<int> m_modules;
};

TEST_P(EnginePulse, AUnitPulledOutEndsTheRecordingKeepingEveryBlockTakenAndTellsTheUser)
{
    const std::filesystem::path speech = Folder() / "speech.wav";
    WriteWav(speech, PcmFormat(1, 16000, 16), TestSignal(16000 * 5, 5));
    const pid_t player =
        m_server->StartTool({"paplay", "--device=usb_spk", speech.string()}, Folder() / "paplay.out");
    Engine().SetDeviceReturnPatience(500ms);
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 12, 10s));
    m_server->UnloadModule(m_modules[1]);
    m_server->UnloadModule(m_modules[0]);
    const auto pulled = std::chrono::steady_clock::now();
    // The window is asked to stop once the unit has not come back within the patience; the
    // engine's Stop says why.
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - pulled, 2500ms) << "the loss was not noticed at once";
    Engine().Stop();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text,
              "The microphone was disconnected.\n"
              "The recording has been stopped; the file keeps the sound recorded until then.");
    tesmira::test::TestSoundServer::EndTool(player);

    // The file holds exactly the blocks the window was shown, and its header says so.
    std::size_t shown = 0;
    for (const EngineEvent& event : m_log.Of(Kind::Block))
        shown += event.block.bytes.size();
    const auto data = ReadWavData(RecordFile());
    EXPECT_GE(data.size(), 12 * kBlockBytes);
    EXPECT_EQ(data.size(), shown);
}

// The recording of a source that went away for a moment: the sound the file holds covers the wall
// clock from the first block to the Stop, its longest silence stands for the time away and the one
// report says as much.
struct AwayRecording
{
    double wallSeconds = 0; // from the first block to the Stop
    double fileSeconds = 0;
    double reportedSeconds = -1;
    std::size_t silentSamples = 0;
};

class EnginePulseAway : public EnginePulse
{
protected:
    // Records speech; after 12 blocks `interrupt` takes the source away and back; 12 blocks after
    // it returned, Stop. The recording must have gone on throughout, telling of the time away.
    AwayRecording RecordAcross(const std::function<void()>& interrupt)
    {
        using Clock = std::chrono::steady_clock;
        AwayRecording result;
        const std::filesystem::path speech = Folder() / "speech.wav";
        WriteWav(speech, PcmFormat(1, 16000, 16), TestSignal(16000 * 12, 7));
        const pid_t player =
            m_server->StartTool({"paplay", "--device=usb_spk", speech.string()}, Folder() / "paplay.out");
        EXPECT_TRUE(StartRecording());
        EXPECT_TRUE(m_log.WaitFor(Kind::Block, 1, 10s));
        const auto firstBlock = Clock::now();
        EXPECT_TRUE(m_log.WaitFor(Kind::Block, 12, 10s));
        interrupt();
        const std::size_t blocks = m_log.Count(Kind::Block);
        EXPECT_TRUE(m_log.WaitFor(Kind::Block, blocks + 12, 15s)) << "the recording did not go on\n"
                                                                  << m_server->Log();
        Engine().Stop();
        result.wallSeconds = std::chrono::duration<double>(Clock::now() - firstBlock).count() + 0.064;
        tesmira::test::TestSoundServer::EndTool(player);

        EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNormal);
        EXPECT_EQ(m_log.Count(Kind::StopRequest), 0u) << "the window was asked to stop";
        const auto boxes = Boxes();
        EXPECT_EQ(boxes.size(), 1u);
        if (!boxes.empty())
        {
            result.reportedSeconds = SecondsAway(boxes[0].text);
            EXPECT_EQ(boxes[0].text.rfind("The microphone was away for ", 0), 0u) << boxes[0].text;
        }
        const auto data = ReadWavData(RecordFile());
        result.fileSeconds = static_cast<double>(data.size()) / 32000.0;
        result.silentSamples = LongestSilence(data).samples;
        std::cout << "[ away     ] " << GetParam() << ": reported " << result.reportedSeconds
                  << " s, silence " << static_cast<double>(result.silentSamples) / 16000.0 << " s, file "
                  << result.fileSeconds << " s for " << result.wallSeconds << " s of wall clock\n";
        // The file follows the wall clock: the time away is in it (a loaded server may hand over the
        // last blocks before the Stop a few fragments late, which the clock here counts). Silence a
        // server adds of its own around a new source (PipeWire: up to a fifth of a second) is sound
        // it delivers on top of the clock's time, and may make the file that much longer.
        const double serverSilence =
            std::max(0.0, static_cast<double>(result.silentSamples) / 16000.0 - result.reportedSeconds);
        EXPECT_GT(result.fileSeconds, result.wallSeconds - 0.5);
        EXPECT_LT(result.fileSeconds, result.wallSeconds + 0.2 + serverSilence);
        // The silence written is the time reported (to its two decimals); the server may add a little
        // silence of its own around a source that is new or resumes.
        EXPECT_GE(static_cast<double>(result.silentSamples) / 16000.0, result.reportedSeconds - 0.0051);
        EXPECT_LE(static_cast<double>(result.silentSamples) / 16000.0, result.reportedSeconds + 0.3);
        return result;
    }
};

// A server that makes the node anew, a card whose profile changes: the source is removed and back
// under the same name within half a second.
TEST_P(EnginePulseAway, ASourceRemovedAndBackWithinHalfASecondKeepsTheRecordingGoingItsGapSilentAndTold)
{
    const AwayRecording recording = RecordAcross(
        [&]
        {
            ASSERT_TRUE(m_server->UnloadModule(m_modules[1]));
            m_modules[1] = m_server->AddSpeakerphoneSource("usb", "SPEAK 410 Mono", kCardName);
            ASSERT_GE(m_modules[1], 0) << m_server->Log();
        });
    EXPECT_GT(recording.reportedSeconds, 0.0);
    EXPECT_LT(recording.reportedSeconds, 2.0);
}

// A source suspended for a second and a half while recording (PulseAudio; PipeWire keeps a source
// that records running): its time is silence in the file, said at Stop, where it used to vanish. The
// silence comes as the time passes, so the window's time runs on during the suspension.
TEST_P(EnginePulseAway, ASuspendedSourcesTimeIsSilenceInTheRecordingAndTold)
{
    if (GetParam() != "PulseAudio")
        GTEST_SKIP() << "only PulseAudio suspends a source that records";
    using Clock = std::chrono::steady_clock;
    Clock::duration atLeast{};
    Clock::duration atMost{};
    std::size_t blocksWhileSuspended = 0;
    const AwayRecording recording = RecordAcross(
        [&]
        {
            const auto suspending = Clock::now();
            ASSERT_TRUE(m_server->RunTool({"pactl", "suspend-source", "usb_mic", "1"})) << m_server->Log();
            const auto suspended = Clock::now();
            const std::size_t before = m_log.Count(Kind::Block);
            std::this_thread::sleep_for(1500ms); // the suspension's length
            blocksWhileSuspended = m_log.Count(Kind::Block) - before;
            const auto resuming = Clock::now();
            ASSERT_TRUE(m_server->RunTool({"pactl", "suspend-source", "usb_mic", "0"})) << m_server->Log();
            atLeast = resuming - suspended;
            atMost = Clock::now() - suspending;
        });
    EXPECT_GE(recording.reportedSeconds, std::chrono::duration<double>(atLeast).count() - 0.15);
    EXPECT_LE(recording.reportedSeconds, std::chrono::duration<double>(atMost).count() + 0.3);
    // 23 blocks' time; what the server had sent before the suspension is one or two.
    EXPECT_GE(blocksWhileSuspended, 5u) << "the time line stood still during the suspension";
}

// Pause through the sound server pauses: what the server captures during the pause never reaches
// the file (a server keeps up to 30 s of it for a stream that stays open) and the file holds the time
// spent recording, never the pause.
TEST_P(EnginePulse, APauseKeepsTheServersSoundOfThePauseOutOfTheFile)
{
    using Clock = std::chrono::steady_clock;
    const std::filesystem::path speech = Folder() / "speech.wav";
    WriteWav(speech, PcmFormat(1, 16000, 16), TestSignal(16000 * 8, 6));
    const pid_t player =
        m_server->StartTool({"paplay", "--device=usb_spk", speech.string()}, Folder() / "paplay.out");
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 1, 10s));
    const auto firstBlock = Clock::now();
    // Lengths on the clock, which the file is held to below: recording, pause, recording.
    std::this_thread::sleep_for(800ms);
    const auto paused = Clock::now();
    Engine().SetTransportState(TransportState::PauseRecording);
    std::this_thread::sleep_for(1500ms);
    const auto resumed = Clock::now();
    Engine().SetTransportState(TransportState::Recording);
    std::this_thread::sleep_for(800ms);
    Engine().Stop();
    const auto stopped = Clock::now();
    tesmira::test::TestSoundServer::EndTool(player);
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNormal);

    const double recorded =
        std::chrono::duration<double>((paused - firstBlock) + (stopped - resumed)).count() + 0.064;
    const double inFile = static_cast<double>(ReadWavData(RecordFile()).size()) / 32000.0;
    // The pause's 1.5 s would show above; below, a loaded server may hand over the first blocks
    // after the resume, or the last ones before the Stop, a few fragments late, which the clock
    // here counts as recorded time (0.21 s short once in CI). Above, the streams' fragments of two
    // blocks: the clock starts at the first block, which can come a fragment after its sound began,
    // and so can the first after the resume (0.25 s over once on a loaded PipeWire).
    EXPECT_LT(inFile, recorded + 0.5) << "a pause of 1.5 s";
    EXPECT_GT(inFile, recorded - 0.5) << "a pause of 1.5 s";
}

INSTANTIATE_TEST_SUITE_P(Servers, EnginePulse, ::testing::ValuesIn(tesmira::test::TestSoundServerNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(Servers, EnginePulseAway, ::testing::ValuesIn(tesmira::test::TestSoundServerNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace tesmira::audio::test
