// `tesmira record` and `tesmira play`: the progress line shown on a terminal, the window's settings
// that the tool reads but never writes, and a recording whose last blocks do not fit on the disk.

#include "RunProgram.h"
#include "TestSandbox.h"
#include "WavBytes.h"

#include "audio/CWaveFileReader.h"
#include "audio/CWaveFileWriter.h"
#include "cli/ProgressLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tesmira::cli
{
namespace
{

using test::Bytes;

// Turns sample values into the byte form that PeakDbfs reads. The cast keeps the bit pattern, so
// -32768 is stored as 0x8000.
Bytes Samples(std::initializer_list<std::int16_t> samples)
{
    Bytes bytes;
    for (const std::int16_t sample : samples)
        test::Append16(bytes, static_cast<std::uint16_t>(sample));
    return bytes;
}

TEST(ProgressLine, PeakOfTheLastBlockInDbfs)
{
    const struct
    {
        const char* what;
        Bytes bytes;
        // Empty where there is no level to give: a peak of 0 has no finite value in decibels.
        // Otherwise it is 20 * log10(peak / 32768), so 16384 gives -6.0206 and -32768 gives
        // exactly 0.
        std::optional<double> dbfs;
    } cases[] = {
        {"no samples", {}, std::nullopt},
        {"silence", Samples({0, 0, 0}), std::nullopt},
        {"full scale, negative", Samples({3, -32768, 100}), 0.0},
        {"half scale", Samples({-100, 16384}), -6.0206},
        {"a lone byte is no sample", Bytes{0, 0, 0xFF}, std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::optional<double> peak = PeakDbfs(c.bytes.data(), c.bytes.size());
        // Stops here when one side has a level and the other has none, so both may be dereferenced
        // below.
        ASSERT_EQ(peak.has_value(), c.dbfs.has_value());
        if (peak)
        {
            EXPECT_NEAR(*peak, *c.dbfs, 1e-3);
        }
    }
}

// 65.25 seconds become 1:05.25, and -12.34 is shown as -12.3 with 16 of the 20 marks set. A level
// of 0 sets all of them; -72.5 sets none, as does a missing level. The number is padded to a fixed
// width, so the meter stays in its column. Without withLevel a level that is passed in is ignored.
TEST(ProgressLine, ElapsedTimeAndTheLevelWithItsMeter)
{
    const struct
    {
        float seconds;
        bool withLevel;
        std::optional<double> level;
        const char* line;
    } cases[] = {
        {1.5f, false, -3.0, "0:01.50"}, // playback: the time alone
        {65.25f, true, -12.34, "1:05.25   -12.3 dBFS [################----]"},
        {0.0f, true, 0.0, "0:00.00     0.0 dBFS [####################]"},
        {2.0f, true, -72.5, "0:02.00   -72.5 dBFS [--------------------]"},
        {2.0f, true, std::nullopt, "0:02.00    -inf dBFS [--------------------]"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ProgressLine(c.seconds, c.withLevel, c.level), c.line);
    }
}

test::ProgramResult Tesmira(std::vector<std::string> args)
{
    args.insert(args.begin(), TESMIRA_TOOL_PATH);
    return test::RunProgram(args, 60);
}

class RecordTool : public ::testing::Test
{
protected:
    // m_sandbox is declared further down but is built before this body runs, so Path and SetEnv
    // can be used here.
    RecordTool()
    {
        m_sandbox.SetEnv("XDG_CONFIG_HOME", m_sandbox.ConfigHome().string());
        m_sandbox.SetEnv("XDG_DATA_HOME", m_sandbox.DataHome().string());
        std::ofstream(Path("scenario.json")) << R"({
          "captureDevices": [ { "name": "Mic", "source": { "type": "tone", "frequency": 440 }, "pacing": "fast" } ],
          "playbackDevices": [ { "name": "Speaker", "output": { "type": "memory" }, "pacing": "fast" } ]
        })";
    }
    std::filesystem::path Path(const std::string& name) const { return m_sandbox.Root() / name; }
    std::string Audio() const { return "--audio=virtual:" + Path("scenario.json").string(); }
    // The audio option comes first and the command word second; the settings test relies on this
    // when it reads command[1].
    std::vector<std::string> Record(const std::string& file) const
    {
        return {Audio(), "record", file, "--device", "Mic", "--seconds", "0.3"};
    }
    // Lies under the folder that the constructor sets as XDG_CONFIG_HOME, so this is where the
    // tool looks.
    std::filesystem::path SettingsFile() const
    {
        return m_sandbox.ConfigHome() / "Olvek" / "TesmiraRecording.conf";
    }

    test::TestSandbox m_sandbox;
};

// The tool's error output is captured here, not shown on a terminal. A carriage return or a level
// in it would be a piece of the progress line.
TEST_F(RecordTool, OffATerminalNothingOfTheProgressLineIsPrinted)
{
    const auto result = Tesmira(Record(Path("rec.wav").string()));
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err.find('\r'), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("dBFS"), std::string::npos) << result.err;
    audio::CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(Path("rec.wav").string()));
    // 0.3 seconds * 16000 samples * 2 bytes = 9600 bytes.
    EXPECT_GE(reader.DataSize(), 9600u);
}

// Play and record use the window's settings file as it is: an absent one is not created, a present
// one keeps its bytes and its time of change.
TEST_F(RecordTool, PlayAndRecordNeverWriteTheWindowsSettings)
{
    {
        // The block ends the writer's life before the tool opens the file. 8000 bytes are 4000
        // samples, a quarter of a second.
        audio::CWaveFileWriter writer;
        ASSERT_TRUE(writer.Create(Path("in.wav").string(), audio::PcmFormat(1, 16000, 16)));
        const Bytes data = test::Pattern(8000);
        ASSERT_EQ(writer.Write(data.data(), data.size()), 8000);
        ASSERT_TRUE(writer.Close());
    }
    const std::vector<std::vector<std::string>> commands = {
        Record(Path("rec.wav").string()),
        {Audio(), "play", Path("in.wav").string(), "--device", "Speaker"},
    };
    for (const bool present : {false, true})
    {
        SCOPED_TRACE(present ? "settings file present" : "no settings file");
        // Clears what the round before may have left. The folder goes too, so the round with a
        // file has to create it again.
        std::filesystem::remove_all(m_sandbox.ConfigHome());
        Bytes before;
        std::filesystem::file_time_type changed{};
        if (present)
        {
            std::filesystem::create_directories(SettingsFile().parent_path());
            // Not as the window would write it (order, spacing, a comment): any rewrite shows.
            const std::string text = "; the user's own\n[General]\nRecording%20Device = Mic\nApply%20NR=1\n";
            before.assign(text.begin(), text.end());
            test::WriteBytes(SettingsFile(), before);
            // An hour back, so that even a rewrite with the same bytes, made at once, changes the
            // time. The value starts from a time read back from the file, so it suits the file
            // system's precision and can be compared exactly.
            changed = std::filesystem::last_write_time(SettingsFile()) - std::chrono::hours(1);
            std::filesystem::last_write_time(SettingsFile(), changed);
        }
        for (const auto& command : commands)
        {
            SCOPED_TRACE(command[1]);
            const auto result = Tesmira(command);
            EXPECT_EQ(result.exitStatus, 0) << result.err;
            if (present)
            {
                // Checked after each command, so a change is reported under the command that made
                // it.
                EXPECT_EQ(test::ReadBytes(SettingsFile()), before);
                EXPECT_EQ(std::filesystem::last_write_time(SettingsFile()), changed);
            }
            else
            {
                EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
            }
        }
    }
}

// The last blocks wait in the writer's buffer until the file is finished after the recording's
// end; when the disk (here: the file size limit) takes only part of them, the recording failed.
TEST_F(RecordTool, LastBlocksThatDoNotFitFailTheRecordingWithAMessage)
{
    const std::string file = Path("rec.wav").string();
    // 46 bytes of header, three times 2048 bytes and 1001 more make 7191. The odd number puts the
    // limit in the middle of a sample.
    constexpr rlim_t kLimit = 46 + 3 * 2048 + 1001;
    std::vector<std::string> words = Record(file);
    words.insert(words.begin(), TESMIRA_TOOL_PATH);
    // The pointers lead into the strings of words, which must not change until the exec. The list
    // is built before the fork because the child may not allocate memory.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string errPath = Path("err.txt").string();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Async-signal-safe calls only; the limit and the ignored SIGXFSZ survive the exec.
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are the same, so the tool cannot raise its limit again. With SIGXFSZ
        // ignored, a write beyond it fails with an error instead of killing the process.
        const rlimit limit{kLimit, kLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A tool killed by a signal fails here, before its status is read.
    ASSERT_TRUE(WIFEXITED(status));
    // Read after waitpid, when the child has ended and its messages are complete.
    const Bytes errBytes = test::ReadBytes(errPath);
    const std::string err(errBytes.begin(), errBytes.end());
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_NE(
        err.find(
            "MicrophoneThread: Unable to write to file: " + file +
            " (the file is larger than the system allows)\nThe disk is full or the file is not writable.\n"),
        std::string::npos)
        << err;

    audio::CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(file));
    // The half sample at the limit must not be counted: of the 7145 data bytes that fit, 7144
    // stay.
    EXPECT_EQ(reader.DataSize() % 2, 0u);
    // The header must agree with the real length, here 46 + 7144 = 7190, with no stray byte behind
    // the data.
    EXPECT_EQ(std::filesystem::file_size(file), 46u + reader.DataSize());
    // One more sample would pass the limit: 7190 + 2 is 7192, above 7191. A header that gave fewer
    // samples than were stored would fail here.
    EXPECT_GT(46 + reader.DataSize() + 2, kLimit) << "data that reached the file is not counted";
}

} // namespace
} // namespace tesmira::cli
