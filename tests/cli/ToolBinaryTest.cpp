// The built tesmira binary, run as a user runs it.

#include "RunProgram.h"
#include "TestSandbox.h"
#include "WavBytes.h"

#include "audio/CWaveFileWriter.h"

#include <gtest/gtest.h>

namespace tesmira::cli
{
namespace
{

using test::Bytes;

test::ProgramResult Tesmira(std::vector<std::string> args)
{
    args.insert(args.begin(), TESMIRA_TOOL_PATH);
    return test::RunProgram(args);
}

class ToolBinaryTest : public ::testing::Test
{
protected:
    std::string Recording(std::size_t bytes)
    {
        const std::string path = (m_sandbox.Root() / "rec.wav").string();
        audio::CWaveFileWriter writer;
        EXPECT_TRUE(writer.Create(path, audio::PcmFormat(1, 16000, 16)));
        const Bytes data = test::Pattern(bytes);
        EXPECT_EQ(writer.Write(data.data(), data.size()), static_cast<std::int64_t>(bytes));
        EXPECT_TRUE(writer.Close());
        return path;
    }

    test::TestSandbox m_sandbox;
};

TEST_F(ToolBinaryTest, InfoDescribesWavFiles)
{
    // A header claiming 200 000 000 data bytes (never written): the duration must not overflow.
    const std::string large = (m_sandbox.Root() / "large.wav").string();
    test::WriteBytes(large, test::RiffWave({test::Chunk("fmt ", test::FormatBody(1, 1, 16000, 32000, 2, 16)),
                                            test::ChunkWithSize("data", 200000000, {})}));
    const std::string fixtures = TESMIRA_WAV_FIXTURES;
    const std::pair<std::string, std::string> cases[] = {
        {Recording(64000), "format 1, 1 ch, 16000 Hz, 16 bit, block align 2, data 64000 bytes, duration 2000 ms\n"},
        {large, "format 1, 1 ch, 16000 Hz, 16 bit, block align 2, data 200000000 bytes, duration 6250000 ms\n"},
        {fixtures + "/pcm16_stereo_44k.wav",
         "format 1, 2 ch, 44100 Hz, 16 bit, block align 4, data 1764 bytes, duration 10 ms\n"},
        {fixtures + "/extensible_24bit.wav",
         "format 65534, 1 ch, 16000 Hz, 24 bit, block align 3, data 480 bytes, duration 10 ms\n"},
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
    test::WriteBytes(notWav, Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
    for (const std::string& path : {notWav, (m_sandbox.Root() / "missing.wav").string(), m_sandbox.Root().string()})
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
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--audio", "alsa", "info", path},
                                                std::vector<std::string>{"info", path, "--audio", "virtual:demo.json"},
                                                std::vector<std::string>{"--audio=alsa", "info", path}})
    {
        const auto result = Tesmira(args);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out.rfind("format 1, 1 ch", 0), 0u) << result.out;
    }
}

TEST_F(ToolBinaryTest, UsageErrorsExitWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {}, {"frobnicate"}, {"info"}, {"info", "a.wav", "b.wav"}, {"--audio", "oss", "info", "a.wav"}, {"--audio"}};
    for (const auto& args : cases)
    {
        const auto result = Tesmira(args);
        EXPECT_EQ(result.exitStatus, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(result.err.find("usage: tesmira"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    const auto help = Tesmira({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("  info FILE.wav"), std::string::npos) << help.out;
}

} // namespace
} // namespace tesmira::cli
