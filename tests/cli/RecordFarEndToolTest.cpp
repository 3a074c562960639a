// `tesmira record --far-end`: both sides of a call from the command line. Through the sound server the
// file holds the microphone and the loudspeaker's monitor summed (here the same loud wave on both
// sides, so the sum clamps at full scale); where the far end cannot be had the command fails before
// anything is recorded.

#include "RunProgram.h"
#include "TestSandbox.h"
#include "TestSoundServer.h"
#include "WavBytes.h"

#include "audio/CWaveFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tesmira::cli
{
namespace
{

using namespace std::chrono_literals;

// Both halves of the test speakerphone carry this name, so one --device value is enough for the
// microphone and its far end.
constexpr const char* kCard = "Olvek SPEAK 410 USB";

test::ProgramResult Tesmira(std::vector<std::string> args)
{
    args.insert(args.begin(), TESMIRA_TOOL_PATH);
    return test::RunProgram(args, 60);
}

// The 16-bit samples of a recording; empty when it cannot be read.
std::vector<std::int16_t> RecordedSamples(const std::filesystem::path& file)
{
    audio::CWaveFileReader reader;
    if (!reader.Open(file.string()))
        return {};
    // DataSize counts bytes, two to a sample; an odd last byte is dropped.
    std::vector<std::int16_t> samples(reader.DataSize() / 2);
    const std::uint32_t read = reader.Read(samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
    // Cuts the vector down to what was read, so a short read leaves no zeros at the end that look
    // like recorded silence.
    samples.resize(read / 2);
    return samples;
}

class RecordFarEndTool : public ::testing::Test
{
protected:
    // Runs before the test body, so the tool finds its settings and data folders in the sandbox
    // from its first start and not in the user's home.
    RecordFarEndTool()
    {
        m_sandbox.SetEnv("XDG_CONFIG_HOME", m_sandbox.ConfigHome().string());
        m_sandbox.SetEnv("XDG_DATA_HOME", m_sandbox.DataHome().string());
    }
    std::filesystem::path Path(const std::string& name) const { return m_sandbox.Root() / name; }

    test::TestSandbox m_sandbox;
};

TEST_F(RecordFarEndTool, TheDemoDevicesRefuseTheFarEndBeforeRecording)
{
    // Microphone and loudspeaker share a name, as those of a speakerphone do, so the refusal is
    // not for want of a matching device.
    std::ofstream(Path("scenario.json")) << R"({
      "captureDevices": [ { "name": "Mic", "source": { "type": "tone", "frequency": 440 }, "pacing": "fast" } ],
      "playbackDevices": [ { "name": "Mic", "output": { "type": "memory" }, "pacing": "fast" } ]
    })";
    const auto result =
        Tesmira({"--audio=virtual:" + Path("scenario.json").string(), "record", Path("rec.wav").string(),
                 "--device", "Mic", "--far-end", "--seconds", "0.3"});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.err.find("tesmira record: --far-end: The demo speakerphone has no far end"),
              std::string::npos)
        << result.err;
    // No file may exist, not even an empty one: the far end is checked before the recording is
    // created.
    EXPECT_FALSE(std::filesystem::exists(Path("rec.wav")));
}

TEST_F(RecordFarEndTool, OnBothServersTheFileHoldsTheSumOfBothSides)
{
    for (const std::string& name : test::TestSoundServerNames())
    {
        SCOPED_TRACE(name);
        auto server = test::MakeTestSoundServer(name, Path(name));
        if (!server->MissingTools().empty())
            GTEST_SKIP() << server->MissingTools();
        std::string error;
        ASSERT_TRUE(server->Start(16000, error)) << error;
        ASSERT_EQ(server->AddSpeakerphone("usb", "SPEAK 410 Mono", kCard).size(), 2u) << server->Log();
        m_sandbox.SetEnv("PULSE_SERVER", server->ServerAddress());

        // A loud square wave into the speakerphone's loudspeaker: its microphone hears it, and its
        // monitor holds it.
        std::vector<std::int16_t> wave(16000 * 30);
        // A half wave is 400 samples, so samples 0 to 399 are 30000 and 400 to 799 are -30000. At
        // 16000 Hz this is a 20 Hz wave.
        for (std::size_t i = 0; i < wave.size(); ++i)
            wave[i] = (i / 400) % 2 == 0 ? 30000 : -30000;
        test::Bytes bytes;
        for (const std::int16_t sample : wave)
            test::Append16(bytes, static_cast<std::uint16_t>(sample));
        // One PCM channel at 16000 Hz with 16 bits gives 2 bytes a frame and 16000 * 2 = 32000
        // bytes a second.
        test::WriteBytes(Path("wave.wav"),
                         test::RiffWave({test::Chunk("fmt ", test::FormatBody(1, 1, 16000, 32000, 2, 16)),
                                         test::Chunk("data", bytes)}));
        // Returns while the player is still running. The wave lasts 30 seconds so that it goes on
        // sounding through the recordings below.
        const pid_t player =
            server->StartTool({"paplay", "--device=usb_spk", Path("wave.wav").string()}, Path("paplay.out"));
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        // Waits until the server lists a playing stream, because the player needs time to connect
        // and a recording begun earlier would start with silence. After 15 seconds the wait ends
        // anyway, and the peak checks show whether there was sound.
        for (std::string inputs; inputs.empty() && std::chrono::steady_clock::now() < deadline;)
        {
            server->RunTool({"pactl", "list", "short", "sink-inputs"}, &inputs);
            std::this_thread::sleep_for(50ms);
        }

        const auto mixed = Tesmira({"--audio=pulse", "record", Path("mixed.wav").string(), "--device", kCard,
                                    "--far-end", "--seconds", "1.5"});
        EXPECT_EQ(mixed.exitStatus, 0) << mixed.err;
        // The same recording without the far end, as a reference: it shows how loud the microphone
        // is by itself.
        const auto alone = Tesmira(
            {"--audio=pulse", "record", Path("alone.wav").string(), "--device", kCard, "--seconds", "1.5"});
        EXPECT_EQ(alone.exitStatus, 0) << alone.err;
        const auto missing = Tesmira({"--audio=pulse", "record", Path("missing.wav").string(), "--device",
                                      kCard, "--far-end=No Such Speaker", "--seconds", "1.5"});
        EXPECT_EQ(missing.exitStatus, 1);
        EXPECT_NE(missing.err.find("--far-end: no playback device is named 'No Such Speaker'"),
                  std::string::npos)
            << missing.err;
        EXPECT_FALSE(std::filesystem::exists(Path("missing.wav")));
        // The player is ended after the last run of the tool and before its server is stopped.
        test::TestSoundServer::EndTool(player);
        server->Stop();

        // Works in int because the magnitude of -32768 does not fit into 16 bits. An empty
        // recording gives 0.
        const auto peak = [](const std::vector<std::int16_t>& samples)
        {
            int most = 0;
            for (const std::int16_t sample : samples)
                most = std::max(most, std::abs(static_cast<int>(sample)));
            return most;
        };
        const std::vector<std::int16_t> mixedSamples = RecordedSamples(Path("mixed.wav"));
        const std::vector<std::int16_t> aloneSamples = RecordedSamples(Path("alone.wav"));
        // The length is checked first, so that a peak is not taken from an empty or very short
        // recording.
        ASSERT_GE(mixedSamples.size(), 16000u);
        ASSERT_GE(aloneSamples.size(), 16000u);
        EXPECT_EQ(peak(aloneSamples), 30000) << "the microphone alone";
        // A sum clamped upwards peaks at 32767, one clamped downwards at 32768, hence "at least".
        EXPECT_GE(peak(mixedSamples), 32767) << "both sides, clamped";
        // 30000 + 30000 is 60000, which would wrap to 60000 - 65536 = -5536 in 16 bits. The two
        // negative halves would wrap to 5536, which is looked for next.
        EXPECT_EQ(std::count(mixedSamples.begin(), mixedSamples.end(), std::int16_t{-5536}), 0) << "wrapped";
        EXPECT_EQ(std::count(mixedSamples.begin(), mixedSamples.end(), std::int16_t{5536}), 0) << "wrapped";
    }
}

} // namespace
} // namespace tesmira::cli
