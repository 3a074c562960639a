// The engine's recording through the sound-server backend on the tests' private PulseAudio and
// PipeWire servers: a speakerphone pulled out in the middle of a recording ends it as any lost
// device does, with every block taken up to then in a valid file and the user told; a pause keeps
// the server's sound of the pause out of the file.

#include "EngineTestSupport.h"

#include "audio/EngineTexts.h"

#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseWaveDeviceService.h"

#include "TestSandbox.h"
#include "TestSoundServer.h"

#include <gtest/gtest.h>

#include <chrono>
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
        UseDevices(std::make_unique<platform::PulseWaveDeviceService>(std::make_shared<platform::PulseConnection>()));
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
    const pid_t player = m_server->StartTool({"paplay", "--device=usb_spk", speech.string()}, Folder() / "paplay.out");
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 12, 10s));
    m_server->UnloadModule(m_modules[1]);
    m_server->UnloadModule(m_modules[0]);
    const auto pulled = std::chrono::steady_clock::now();
    // The window is asked to stop at once; the engine's Stop says why.
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - pulled, 2s) << "the loss was not noticed at once";
    Engine().Stop();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "The microphone was disconnected.\n"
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

// Pause through the sound server pauses: what the server captures during the pause never reaches
// the file (a server keeps up to 30 s of it for a stream that stays open) and the file holds the time
// spent recording, never the pause.
TEST_P(EnginePulse, APauseKeepsTheServersSoundOfThePauseOutOfTheFile)
{
    using Clock = std::chrono::steady_clock;
    const std::filesystem::path speech = Folder() / "speech.wav";
    WriteWav(speech, PcmFormat(1, 16000, 16), TestSignal(16000 * 8, 6));
    const pid_t player = m_server->StartTool({"paplay", "--device=usb_spk", speech.string()}, Folder() / "paplay.out");
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 1, 10s));
    const auto firstBlock = Clock::now();
    std::this_thread::sleep_for(800ms);
    const auto paused = Clock::now();
    Engine().SetTransportState(kStatePauseRecording);
    std::this_thread::sleep_for(1500ms);
    const auto resumed = Clock::now();
    Engine().SetTransportState(kStateRecording);
    std::this_thread::sleep_for(800ms);
    Engine().Stop();
    const auto stopped = Clock::now();
    tesmira::test::TestSoundServer::EndTool(player);
    EXPECT_EQ(Engine().ThreadExitCode(), kCaptureExitNormal);

    const double recorded = std::chrono::duration<double>((paused - firstBlock) + (stopped - resumed)).count() + 0.064;
    const double inFile = static_cast<double>(ReadWavData(RecordFile()).size()) / 32000.0;
    // The pause's 1.5 s would show above; below, a loaded server may hand over the first blocks
    // after the resume, or the last ones before the Stop, a few fragments late, which the clock
    // here counts as recorded time (0.21 s short once in CI).
    EXPECT_LT(inFile, recorded + 0.2) << "a pause of 1.5 s";
    EXPECT_GT(inFile, recorded - 0.5) << "a pause of 1.5 s";
}

INSTANTIATE_TEST_SUITE_P(Servers, EnginePulse, ::testing::ValuesIn(tesmira::test::TestSoundServerNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace tesmira::audio::test
