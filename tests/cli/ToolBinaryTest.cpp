// The built tesmira binary, run as a user runs it.

#include "RunProgram.h"
#include "TestSandbox.h"
#include "WavBytes.h"

#include "app/DemoOption.h"
#include "audio/CWaveFileReader.h"
#include "audio/CWaveFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tesmira::cli
{
namespace
{

using test::Bytes;

// Starts the built tool as a child process and checks its exit status, standard output and
// standard error apart from one another. The tests share one way in, which puts the tool's path
// before the given words. Input files are made in the fixture's sandbox, often as a mono 16 kHz
// recording whose length the caller picks. Tests that need bare relative names first move this
// process into the sandbox, since the child inherits the current folder, and a guard object moves
// it back at the end of its scope.
test::ProgramResult Tesmira(std::vector<std::string> args)
{
    args.insert(args.begin(), TESMIRA_TOOL_PATH);
    return test::RunProgram(args);
}

class ToolBinaryTest : public ::testing::Test
{
protected:
    // The format takes 32000 bytes a second, so 64000 bytes make 2000 ms and 2 bytes a single
    // sample. The name is fixed, so a second call within a test replaces the first file. EXPECT is
    // used because gtest's fatal ASSERT cannot stand in a function that returns a value.
    std::string Recording(std::size_t bytes)
    {
        const std::string path = (m_sandbox.Root() / "rec.wav").string();
        audio::CWaveFileWriter writer;
        EXPECT_TRUE(writer.Create(path, audio::PcmFormat(1, 16000, 16)));
        const Bytes data = test::Pattern(bytes);
        EXPECT_EQ(writer.Write(data.data(), data.size()), static_cast<std::int64_t>(bytes));
        // Closed before the path is handed out, so the tool reads a finished file.
        EXPECT_TRUE(writer.Close());
        return path;
    }

    test::TestSandbox m_sandbox;
};

// Runs the tool from a folder, so relative file names that start with "-" can be given.
class WorkingFolder
{
public:
    // The old folder is saved in the initialiser list, before the body changes it. If the change
    // throws, no destructor runs and the old folder is still current.
    explicit WorkingFolder(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_previous); }
    // A copy would go back to the saved folder a second time, at a moment of its own.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

TEST_F(ToolBinaryTest, InfoDescribesWavFiles)
{
    // 200 000 000 data bytes (a sparse file, never written): the duration must not overflow.
    const std::string large = (m_sandbox.Root() / "large.wav").string();
    test::WriteBytes(large, test::RiffWave({test::Chunk("fmt ", test::FormatBody(1, 1, 16000, 32000, 2, 16)),
                                            test::ChunkWithSize("data", 200000000, {})}));
    // 44 is the 12-byte RIFF header, the 24-byte fmt chunk and the 8-byte head of the data chunk.
    // 200000000 bytes at 32000 a second are 6250 s; that count times 1000 would not fit in 32
    // bits.
    std::filesystem::resize_file(large, 44 + 200000000);
    const std::string fixtures = TESMIRA_WAV_FIXTURES;
    const std::pair<std::string, std::string> cases[] = {
        {Recording(64000),
         "format 0x0001 (PCM), 1 ch, 16000 Hz, 16 bit, block align 2, data 64000 bytes, duration 2000 ms\n"},
        {large, "format 0x0001 (PCM), 1 ch, 16000 Hz, 16 bit, block align 2, data 200000000 bytes, duration "
                "6250000 ms\n"},
        {fixtures + "/pcm16_stereo_44k.wav",
         "format 0x0001 (PCM), 2 ch, 44100 Hz, 16 bit, block align 4, data 1764 bytes, duration 10 ms\n"},
        {fixtures + "/extensible_24bit.wav", "format 0xFFFE (extensible: PCM), 1 ch, 16000 Hz, 24 bit, block "
                                             "align 3, data 480 bytes, duration 10 ms\n"},
    };
    for (const auto& [path, line] : cases)
    {
        const auto result = Tesmira({"info", path});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, line);
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(ToolBinaryTest, InfoFailsOnFilesItCannotOpen)
{
    const std::string notWav = (m_sandbox.Root() / "text.wav").string();
    // Twelve bytes are as many as a RIFF header takes, so the file fails by its content and not by
    // being too short for one.
    test::WriteBytes(notWav, Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
    for (const std::string& path :
         {notWav, (m_sandbox.Root() / "missing.wav").string(), m_sandbox.Root().string()})
    {
        const auto result = Tesmira({"info", path});
        EXPECT_EQ(result.exitStatus, 1) << path;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(path), std::string::npos) << result.err;
    }
}

TEST_F(ToolBinaryTest, AudioOptionIsAcceptedOnEveryCommand)
{
    const std::string path = Recording(2);
    // The option is tried before the command, after its file and in the "=" form. This test makes
    // no demo.json, and info must succeed all the same.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--audio", "alsa", "info", path},
          std::vector<std::string>{"info", path, "--audio", "virtual:demo.json"},
          std::vector<std::string>{"--audio=alsa", "info", path}})
    {
        const auto result = Tesmira(args);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out.rfind("format 0x0001 (PCM), 1 ch", 0), 0u) << result.out;
    }
}

TEST_F(ToolBinaryTest, UsageErrorsExitWithTwo)
{
    // No a.wav or b.wav is made here. Status 2 has to come from the words alone, as a file that
    // cannot be opened gives 1.
    const std::vector<std::vector<std::string>> cases = {
        {},         {"frobnicate"}, {"info"}, {"info", "a.wav", "b.wav"}, {"--audio", "oss", "info", "a.wav"},
        {"--audio"}};
    for (const auto& args : cases)
    {
        const auto result = Tesmira(args);
        // The first case has no words, so args[0] would be out of range for it.
        EXPECT_EQ(result.exitStatus, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(result.err.find("usage: tesmira"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    const auto help = Tesmira({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("  info FILE "), std::string::npos) << help.out;
}

TEST_F(ToolBinaryTest, VersionPrintsTheProgramVersion)
{
    const auto result = Tesmira({"--version"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, std::string("tesmira ") + TESMIRA_VERSION_TEXT + "\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(ToolBinaryTest, EveryCommandDescribesItselfOnRequest)
{
    // The command, its usage line and an option only its own help names.
    const std::pair<std::string, std::string> commands[] = {
        {"devices", "capture N: NAME"}, {"info", "  FILE.wav "},       {"enhance", "  --agc "},
        {"harmonic", "  OUT.wav "},     {"record", "  --at-playback"}, {"play", "  --loop "},
    };
    for (const auto& [command, detail] : commands)
    {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"help", command}, std::vector<std::string>{command, "--help"},
              std::vector<std::string>{command, "-h"}})
        {
            SCOPED_TRACE(args[0] + " " + args[1]);
            const auto result = Tesmira(args);
            EXPECT_EQ(result.exitStatus, 0);
            EXPECT_EQ(result.out.rfind("usage: tesmira " + command, 0), 0u) << result.out;
            EXPECT_NE(result.out.find(detail), std::string::npos) << result.out;
            EXPECT_NE(result.out.find("  --  "), std::string::npos) << result.out;
            EXPECT_EQ(result.err, "");
        }
    }
    // A usage error still goes to stderr, with the way to the help.
    const auto wrong = Tesmira({"enhance", "--bogus", "a.wav", "b.wav"});
    EXPECT_EQ(wrong.exitStatus, 2);
    EXPECT_EQ(wrong.out, "");
    // The usage line and the hint are searched as one string, so they must stand on neighbouring
    // lines.
    EXPECT_NE(wrong.err.find("usage: tesmira enhance IN.wav OUT.wav [--agc]\nRun 'tesmira help enhance'"),
              std::string::npos)
        << wrong.err;
    // Asking for help on an unknown command is a usage error itself, not a successful help
    // request.
    EXPECT_EQ(Tesmira({"help", "frobnicate"}).exitStatus, 2);
}

TEST_F(ToolBinaryTest, FileNamesMayStartWithADash)
{
    const std::filesystem::copy_options over = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(Recording(64000), m_sandbox.Root() / "-in.wav", over);
    std::filesystem::copy_file(m_sandbox.Root() / "-in.wav", m_sandbox.Root() / "--in.wav", over);
    // Made after the copies and destroyed before the fixture's sandbox, so the process is out of
    // that folder by the time the sandbox goes.
    const WorkingFolder here(m_sandbox.Root());

    struct Case
    {
        std::vector<std::string> args;
        std::string written; // the file the command makes, if any
    };
    // A single dash needs no "--" in front of it for info, but "--in.wav" does. The separator may
    // stand before the command name as well as after it.
    const Case cases[] = {
        {{"info", "-in.wav"}, ""},
        {{"info", "--", "--in.wav"}, ""},
        {{"--", "info", "--in.wav"}, ""},
        {{"enhance", "--agc", "--", "-in.wav", "--out.wav"}, "--out.wav"},
        {{"harmonic", "--", "--in.wav", "-h.wav"}, "-h.wav"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
        const auto result = Tesmira(c.args);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        if (c.written.empty())
        {
            EXPECT_EQ(result.out.rfind("format 0x0001 (PCM), 1 ch, 16000 Hz", 0), 0u) << result.out;
            continue;
        }
        audio::CWaveFileReader reader;
        ASSERT_TRUE(reader.Open(c.written));
        // Both commands keep the length of the recording they read.
        EXPECT_EQ(reader.DataSize(), 64000u);
    }
    // Without "--" a word that starts with "--" stays an option.
    EXPECT_EQ(Tesmira({"enhance", "--in.wav", "out.wav"}).exitStatus, 2);
}

TEST_F(ToolBinaryTest, DemoSpeakerphoneAsInTheWindow)
{
    const std::string tool = TESMIRA_TOOL_PATH;
    // Keeps the path up to and including its last slash: "/b/tesmira" gives "/b/". Without a
    // slash, npos + 1 wraps to 0 and the folder is empty.
    const std::string scenario = app::DemoScenarioPath(tool.substr(0, tool.rfind('/') + 1));
    if (!std::filesystem::is_regular_file(scenario))
        GTEST_SKIP() << "the demo speakerphone is not built (espeak-ng or sox missing): " << scenario;

    const auto devices = Tesmira({"devices", "--audio", "virtual:demo"});
    EXPECT_EQ(devices.exitStatus, 0) << devices.err;
    EXPECT_EQ(devices.out, "capture 0: Virtual Speakerphone\nplayback 0: Virtual Speakerphone\n");

    // A short recording from the demo's microphone, into a file whose name starts with "--".
    const WorkingFolder here(m_sandbox.Root());
    const auto record = Tesmira({"--audio=virtual:demo", "record", "--device", "Virtual Speakerphone",
                                 "--seconds", "0.2", "--", "--take.wav"});
    EXPECT_EQ(record.exitStatus, 0) << record.err;
    audio::CWaveFileReader reader;
    ASSERT_TRUE(reader.Open("--take.wav"));
    EXPECT_EQ(reader.SamplesPerSec(), 16000u);
    // A live recording of 0.2 s has no exact size to compare with, so some sound is enough.
    EXPECT_GT(reader.DataSize(), 0u);
}

} // namespace
} // namespace tesmira::cli
