// `tesmira record` and `tesmira play`, run as a user runs them: on virtual devices, on the tests'
// ALSA file devices (byte for byte) and on a PulseAudio null sink (paced in real time).

#include "AlsaTestConfig.h"
#include "EngineTestSupport.h"
#include "PollUntil.h"
#include "PulseHarness.h"
#include "RunProgram.h"
#include "TestSandbox.h"

#include "audio/CWaveFileReader.h"
#include "enhance/COlvekAlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Runs the command-line tool as a separate process and judges it from outside, by its exit status,
// its stderr text and the sound files it leaves. Tests that let the tool finish go through
// Tesmira; the interrupt test uses StartTesmira and WaitExit, because it has to signal a process
// that is still running. For virtual devices, Scenario must write its files first, and the string
// it returns is the value for --audio. The ALSA and PulseAudio tests build an AlsaTestConfig
// instead and pass "alsa". Files lie in the fixture's sandbox folder, so names can repeat between
// tests.
extern char** environ;

namespace tesmira::audio::test
{
namespace
{
using tesmira::test::ProgramResult;
using tesmira::test::RunProgram;
using tesmira::test::TestSandbox;

// These names must match the JSON in Scenario letter for letter: the failure table expects "demo
// mic" to find no device.
constexpr const char* kMic = "Demo Mic";
constexpr const char* kSpeaker = "Demo Speaker";

// Takes the words by value, so putting the program's path in front leaves the caller's list as it
// was.
ProgramResult Tesmira(std::vector<std::string> args)
{
    args.insert(args.begin(), TESMIRA_TOOL_PATH);
    return RunProgram(args);
}

// Starts the tool without waiting; its output goes to files in `folder`.
pid_t StartTesmira(const std::vector<std::string>& args, const std::filesystem::path& folder)
{
    // Owns the words for the whole call. The argv built from it holds bare pointers into these
    // strings, so nothing may be added to or removed from this vector once the pointers are taken.
    std::vector<std::string> all{TESMIRA_TOOL_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // By reference: a copy would die at the end of each turn and leave its pointer dangling.
    for (auto& word : all)
        argv.push_back(word.data());
    // The argument array ends with a null pointer, which is how the new process finds its last
    // word.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (folder / "tool.out").string();
    const std::string err = (folder / "tool.err").string();
    // The child's stdout and stderr go straight to files, so no pipe has to be drained while the
    // test waits. O_TRUNC makes each start replace the text of the one before, so tool.err speaks
    // of the latest run.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno, and leaves the pid unspecified
    // on failure. Setting it back to -1 lets callers test for a pid above 0.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Gives -1 when the wait fails or a signal killed the process. A tool that died of SIGINT
// therefore never looks like one that handled it and returned 0.
int WaitExit(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The whole file with no header skipped, for the raw sample files of the ALSA devices. A file that
// cannot be opened gives an empty vector, as in ReadText.
std::vector<std::uint8_t> ReadRaw(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class EngineTool : public ::testing::Test
{
protected:
    // Only joins the name to the sandbox folder and creates nothing, so tests can also name files
    // and folders that must not exist.
    std::filesystem::path Path(const std::string& name) const { return m_sandbox.Root() / name; }

    // A scenario with a fast capture device delivering `source`, a real-time tone microphone, a
    // fast playback device writing "played.wav" and devices that fail.
    std::string Scenario(const std::vector<std::int16_t>& source)
    {
        WriteWav(Path("source.wav"), PcmFormat(1, 16000, 16), source);
        const auto path = Path("scenario.json");
        // The temporary stream closes at the end of this statement, so the JSON is complete on
        // disk before the tool can read it. The order of the devices matters too: "Broken Mic" is
        // the third capture device, and the failure table expects its message to carry index 2.
        std::ofstream(path) << R"({
          "captureDevices": [
            { "name": "Demo Mic", "source": { "type": "wav", "file": "source.wav" }, "pacing": "fast" },
            { "name": "Tone Mic", "source": { "type": "tone", "frequency": 440 }, "pacing": "realtime" },
            { "name": "Broken Mic", "faults": { "openFails": true } },
            { "name": "Unplugged Mic", "source": { "type": "tone", "frequency": 440 }, "pacing": "fast",
              "faults": { "unpluggedAfter": 3 } },
            { "name": "Flaky Mic", "source": { "type": "tone", "frequency": 440 }, "pacing": "realtime",
              "faults": { "unpluggedAfter": 3, "backAfterMs": 300 } }
          ],
          "playbackDevices": [
            { "name": "Demo Speaker", "output": { "type": "wav", "file": "played.wav" }, "pacing": "fast" },
            { "name": "Broken Speaker", "faults": { "openFails": true } },
            { "name": "Unplugged Speaker", "output": { "type": "wav", "file": "lost.wav" }, "pacing": "fast",
              "faults": { "unpluggedAfter": 3 } }
          ]
        })";
        return "virtual:" + path.string();
    }

    TestSandbox m_sandbox;
};

TEST_F(EngineTool, RecordsExactlyTheBlocksThatHoldTheSecondsAsked)
{
    // Three seconds of source for a one-second recording, so it is --seconds that ends the
    // recording and not the end of the source.
    const auto signal = TestSignal(3 * 16000, 9);
    const auto audio = Scenario(signal);
    struct Case
    {
        const char* name;
        std::vector<std::string> flags;
        // Whether the file must hold enhanced samples. With --at-playback it must hold the raw
        // signal although --agc is given.
        bool applied;
        bool agc;
    };
    const Case cases[] = {{"plain", {}, false, false},
                          {"nr", {"--nr"}, true, false},
                          {"nr agc", {"--nr", "--agc"}, true, true},
                          {"agc at playback", {"--agc", "--at-playback"}, false, false}};
    for (const Case& c : cases)
    {
        // The cases share one name, so each run has to replace the recording of the case before.
        const auto out = Path("out.wav");
        std::vector<std::string> args{"record",    out.string(), "--device", kMic,
                                      "--seconds", "1",          "--audio",  audio};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const auto result = Tesmira(args);
        ASSERT_EQ(result.exitStatus, 0) << c.name << result.err;

        // One second is 15.6 blocks: the recording holds the 16 blocks that reach it.
        auto expected = std::vector<std::int16_t>(signal.begin(), signal.begin() + 16 * 1024);
        if (c.applied)
        {
            // The reference works in place on the expected samples, in the same steps as the
            // recording: 16 calls of 1024 samples, in order, on one instance per case.
            enhance::COlvekAlg reference(16000, 16, 0);
            for (std::size_t b = 0; b < 16; ++b)
                reference.Apply(expected.data() + b * 1024, 1024, c.agc);
        }
        // Compares length as well as content: 16 blocks of 2048 bytes are 32768 bytes.
        EXPECT_TRUE(ReadWavData(out) == AsBytes(expected)) << c.name;
        CWaveFileReader reader;
        ASSERT_TRUE(reader.Open(out.string()));
        EXPECT_EQ(reader.Format(), PcmFormat(1, 16000, 16));
    }
}

TEST_F(EngineTool, PlaysAFileToTheEndAndReportsFailures)
{
    // The short source only fills the scenario's capture device; what is played comes from in.wav.
    const auto audio = Scenario(TestSignal(1000));
    const auto samples = TestSignal(20000, 4);
    WriteWav(Path("in.wav"), PcmFormat(1, 16000, 16), samples);
    const auto played = Tesmira({"play", Path("in.wav").string(), "--device", kSpeaker, "--audio", audio});
    EXPECT_EQ(played.exitStatus, 0) << played.err;
    // 20000 samples are 19 blocks of 1024 and a rest of 544, so this also proves that the last,
    // partly filled block is heard.
    EXPECT_TRUE(ReadWavData(Path("played.wav")) == AsBytes(samples));

    struct Case
    {
        std::vector<std::string> args;
        int status;
        // Text that must occur somewhere in stderr, not the whole of it. The "Flaky Mic" row stops
        // before the number of seconds, which differs from run to run. In this table, status 1
        // goes with devices and files that fail, and 2 with a wrong command line.
        std::string err;
    };
    const std::string in = Path("in.wav").string();
    const std::string missing = Path("missing.wav").string();
    const std::string out = Path("x.wav").string();
    const Case cases[] = {
        {{"record", out, "--device", "Nobody", "--audio", audio},
         1,
         "RecUtilAudio: No Tesmira audio device is found\n"},
        {{"record", out, "--device", "demo mic", "--audio", audio},
         1,
         "RecUtilAudio: No Tesmira audio device is found\n"},
        {{"record", out, "--device", "Broken Mic", "--audio", audio},
         1,
         "MicrophoneThread: Unable to open native record device, DevID_USB=2\n"},
        {{"record", Path("no folder/x.wav").string(), "--device", kMic, "--audio", audio},
         1,
         "RecUtilAudio: Unable to open file: " + Path("no folder/x.wav").string() +
             " (no such file or folder)\n"},
        {{"play", missing, "--device", kSpeaker, "--audio", audio},
         1,
         "tesmira play: cannot open " + missing + ": No such file or directory\n"},
        {{"play", in, "--device", "Broken Speaker", "--audio", audio},
         1,
         "SpeakerThread: Unable to open USB device for playing\nStopping test\n"},
        // A device that goes away is a failure, said on stderr, not a success.
        {{"record", out, "--device", "Unplugged Mic", "--audio", audio},
         1,
         "Tesmira Recording: The microphone was disconnected.\n"},
        // One that comes back in time: the recording succeeds, and says how long it was away.
        {{"record", out, "--device", "Flaky Mic", "--seconds", "1", "--audio", audio},
         0,
         "Tesmira Recording: The microphone was away for "},
        {{"play", in, "--device", "Unplugged Speaker", "--audio", audio},
         1,
         "Tesmira Recording: The loudspeaker was disconnected.\n"},
        {{"record", out, "--audio", audio}, 2, "--device NAME is required"},
        {{"record", out, "--device", kMic, "--seconds", "soon", "--audio", audio},
         2,
         "--seconds needs a positive number"},
        {{"record", out, in, "--device", kMic, "--audio", audio}, 2, "expected one WAV file name"},
        {{"play", in, "--device", kSpeaker, "--seconds", "1", "--audio", audio},
         2,
         "unknown option '--seconds'"},
    };
    for (const Case& c : cases)
    {
        const auto result = Tesmira(c.args);
        // The message reads args[3], so each row needs at least four words; the row without
        // --device has exactly four.
        EXPECT_EQ(result.exitStatus, c.status) << c.args[0] << " " << c.args[1] << " " << c.args[3];
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
}

TEST_F(EngineTool, PlaysEveryWholeFrameOfATruncatedFile)
{
    const auto audio = Scenario(TestSignal(1000));
    const auto samples = TestSignal(20000, 4);
    // The header is written for all 40000 bytes of data, and the cut below does not touch it. It
    // then promises more than the file holds, which is what the tool has to notice.
    WriteWav(Path("in.wav"), PcmFormat(1, 16000, 16), samples);
    // The file loses its last 10 001 bytes: 14 999 whole samples and half of one stay.
    std::filesystem::resize_file(Path("in.wav"), std::filesystem::file_size(Path("in.wav")) - 10001);
    const auto played = Tesmira({"play", Path("in.wav").string(), "--device", kSpeaker, "--audio", audio});
    // Truncation is a warning, not a failure: the exit status stays 0 while stderr names the file.
    EXPECT_EQ(played.exitStatus, 0) << played.err;
    EXPECT_NE(played.err.find(Path("in.wav").string() + " is truncated"), std::string::npos) << played.err;
    const std::vector<std::int16_t> kept(samples.begin(), samples.begin() + 14999);
    EXPECT_TRUE(ReadWavData(Path("played.wav")) == AsBytes(kept));
}

TEST_F(EngineTool, CtrlCEndsARecordingAndALoopedPlaybackCleanly)
{
    const auto audio = Scenario(TestSignal(1000));
    WriteWav(Path("in.wav"), PcmFormat(1, 16000, 16), TestSignal(4000, 2));
    // Each case names the file that grows once the tool is at work: the recording, the
    // speaker's output.
    const struct
    {
        // The recording gets no --seconds and the playback gets --loop, so neither command line
        // sets an end of its own.
        std::vector<std::string> args;
        std::string growing;
    } cases[] = {
        {{"record", Path("ctrl-c.wav").string(), "--device", "Tone Mic", "--audio", audio}, "ctrl-c.wav"},
        {{"play", Path("in.wav").string(), "--device", kSpeaker, "--loop", "--audio", audio}, "played.wav"}};
    for (const auto& c : cases)
    {
        const auto atWork = [&]
        {
            for (const auto& entry : std::filesystem::directory_iterator(m_sandbox.Root()))
            {
                std::error_code error;
                // Part of the name is enough, so a file that carries the name inside a longer one
                // counts too. The size must exceed a 46-byte header and one block. A file can
                // vanish between the listing and this call; file_size then returns the largest
                // possible value, which would pass the comparison, so the error is checked after
                // it.
                if (entry.path().filename().string().find(c.growing) != std::string::npos &&
                    std::filesystem::file_size(entry.path(), error) > 46 + 2048 && !error)
                    return true;
            }
            return false;
        };
        const pid_t tool = StartTesmira(c.args, m_sandbox.Root());
        ASSERT_GT(tool, 0);
        // Interrupted at work, however long a loaded machine takes to start it.
        EXPECT_TRUE(tesmira::test::PollUntil(atWork, 20s)) << c.args[0] << " never got to work";
        // Reached even when the poll above timed out, since that check does not end the test. The
        // tool is then still interrupted and waited for, and no process stays behind.
        ASSERT_EQ(kill(tool, SIGINT), 0);
        EXPECT_EQ(WaitExit(tool), 0) << ReadText(Path("tool.err"));
    }
    // The interrupted recording is a finished file of whole blocks.
    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(Path("ctrl-c.wav").string()));
    EXPECT_GT(reader.DataSize(), 0u);
    EXPECT_EQ(reader.DataSize() % 2048, 0u);
    // The header's data size must account for the file to its last byte, which shows that the
    // sizes were written at the end and nothing trails the samples.
    EXPECT_EQ(std::filesystem::file_size(Path("ctrl-c.wav")), 46u + reader.DataSize());
}

TEST_F(EngineTool, RecordsFromAndPlaysIntoTheAlsaFileDevicesByteForByte)
{
    tesmira::test::AlsaTestSettings settings;
    settings.captureFile = Path("mic.raw");
    settings.playbackFile = Path("speaker.raw");
    const auto speech = AsBytes(TestSignal(3 * 16000, 21));
    std::ofstream(settings.captureFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(speech.data()), static_cast<std::streamsize>(speech.size()));
    // Creates the speaker's file empty, so what is read from it later comes from this playback
    // alone.
    std::ofstream(settings.playbackFile, std::ios::binary).flush();
    // Made once both sound files exist, and kept in scope until both runs of the tool are over.
    tesmira::test::AlsaTestConfig config(m_sandbox, settings);

    const auto recorded = Path("alsa.wav");
    const auto record = Tesmira({"record", recorded.string(), "--device", tesmira::test::kFileMicName,
                                 "--seconds", "2", "--audio", "alsa"});
    ASSERT_EQ(record.exitStatus, 0) << record.err;
    const auto data = ReadWavData(recorded);
    // Two seconds are 31.25 blocks, rounded up to 32. The size has to be settled before the
    // comparison below, which trusts the source to be at least as long as the recording.
    ASSERT_EQ(data.size(), 32u * 2048u); // the 32 blocks that hold two seconds
    EXPECT_TRUE(std::equal(data.begin(), data.end(), speech.begin()));

    const auto play =
        Tesmira({"play", recorded.string(), "--device", tesmira::test::kFileSpeakerName, "--audio", "alsa"});
    ASSERT_EQ(play.exitStatus, 0) << play.err;
    // The recording was just shown to equal the source, so a match here closes the circle from
    // microphone file to speaker file.
    EXPECT_TRUE(ReadRaw(settings.playbackFile) == data);
}

TEST_F(EngineTool, RecordsThePulseSinkMonitorInRealTimeWhilePaplayFeedsItAndPlaysIntoTheSink)
{
    const std::string missing = tesmira::test::PulseHarness::MissingTools();
    if (!missing.empty())
        GTEST_SKIP() << "not installed: " << missing;
    // One description serves as the sink's label and as the device name given to the tool, for
    // recording as well as for playing.
    const std::string kSpeakerphone = tesmira::test::AlsaTestSettings{}.pulseDescription;
    tesmira::test::PulseHarness pulse(Path("pulse"));
    std::string error;
    ASSERT_TRUE(pulse.Start("tesmira_speakerphone", kSpeakerphone, 16000, error)) << error << pulse.Log();
    tesmira::test::AlsaTestSettings settings;
    settings.captureFile = Path("unused.raw");
    settings.playbackFile = Path("unused-out.raw");
    // The address and the sink's name are asked of the harness after its start, so the
    // configuration can only be built from here on.
    settings.pulseServer = pulse.ServerAddress();
    settings.pulseSink = pulse.SinkName();
    settings.pulseDescription = kSpeakerphone;
    tesmira::test::AlsaTestConfig config(m_sandbox, settings);

    // Four seconds of tone for a recording of two leave room for the tool to start while the
    // player is already running. At 16000 Hz, a period of 800 Hz is 20 samples.
    std::vector<std::int16_t> tone(4 * 16000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * M_PI * 800 * i / 16000.0)));
    WriteWav(Path("tone.wav"), PcmFormat(1, 16000, 16), tone);
    const pid_t player = pulse.StartPlaying(Path("tone.wav"));
    ASSERT_GT(player, 0);

    const auto started = std::chrono::steady_clock::now();
    const auto out = Path("pulse.wav");
    const auto result =
        Tesmira({"record", out.string(), "--device", kSpeakerphone, "--seconds", "2", "--audio", "alsa"});
    const auto took = std::chrono::steady_clock::now() - started;
    // Waits after the time was taken, so the rest of the tone does not count as recording time,
    // and before the checks that can leave the test, so the player is not left behind.
    tesmira::test::PulseHarness::WaitFor(player);
    ASSERT_EQ(result.exitStatus, 0) << result.err;

    const auto data = ReadWavData(out);
    ASSERT_EQ(data.size(), 32u * 2048u);
    // Paced by the sound server: two seconds of sound take about two seconds (the server may hand
    // over what it buffered before the start, hence the margin).
    EXPECT_GE(took, std::chrono::milliseconds(1500));
    double sum = 0;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
    {
        // Low byte first. The cast brings the sign back: bytes 0x00 and 0x80 give 0x8000, which is
        // -32768.
        const auto sample = static_cast<std::int16_t>(data[i] | (data[i + 1] << 8));
        sum += static_cast<double>(sample) * sample;
    }
    const double rms = std::sqrt(sum / (data.size() / 2));
    // A full sine of amplitude 12000 has an RMS of about 8485, and the limit is 30 % of that,
    // about 2546. Since RMS grows with the root of the share that sounds, a recording with tone in
    // a tenth of its length would still pass, while silence fails.
    EXPECT_GT(rms, 12000 / std::sqrt(2.0) * 0.3) << "the tone played into the sink is in the recording";

    // Played back into the sink, the recording takes about as long as it lasts.
    const auto playStarted = std::chrono::steady_clock::now();
    const auto play = Tesmira({"play", out.string(), "--device", kSpeakerphone, "--audio", "alsa"});
    EXPECT_EQ(play.exitStatus, 0) << play.err;
    // The 32 blocks last 2.048 seconds; the lower limit again leaves a margin for buffering.
    EXPECT_GE(std::chrono::steady_clock::now() - playStarted, std::chrono::milliseconds(1500));
    pulse.Stop();
}

} // namespace
} // namespace tesmira::audio::test
