// tesmira enhance / tesmira harmonic: the output is the library's, block by block, in the input's
// format; what the enhancement cannot take is refused with status 1 and OUT left as it was.

#include "EnhanceSignals.h"
#include "RunProgram.h"
#include "TestSandbox.h"

#include "audio/BlockSize.h"
#include "audio/CWaveFileReader.h"
#include "audio/CWaveFileWriter.h"
#include "enhance/COlvekAlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using tesmira::audio::CWaveFileReader;
using tesmira::audio::CWaveFileWriter;
using tesmira::audio::PcmFormat;

tesmira::test::ProgramResult Tesmira(std::vector<std::string> args)
{
    args.insert(args.begin(), TESMIRA_TOOL_PATH);
    return tesmira::test::RunProgram(args);
}

// Writes the samples' memory as it is, two bytes for each, whatever format the header names. The
// ASSERT macros need a void function and return from this one alone, so a failure is recorded but
// the caller runs on.
void WriteWave(const std::string& path, const PcmFormat& format, const std::vector<std::int16_t>& samples)
{
    CWaveFileWriter writer;
    ASSERT_TRUE(writer.Create(path, format));
    ASSERT_EQ(writer.Write(samples.data(), samples.size() * 2),
              static_cast<std::int64_t>(samples.size() * 2));
    // Closing is checked as well, since a write can still fail when the file is finished.
    ASSERT_TRUE(writer.Close());
}

// Returns the samples and fills in format. It uses EXPECT because ASSERT cannot be used in a
// function that returns a value; after a failed open it therefore goes on, with the failure
// recorded.
std::vector<std::int16_t> ReadSamples(const std::string& path, PcmFormat& format)
{
    CWaveFileReader reader;
    EXPECT_TRUE(reader.Open(path)) << path;
    format = reader.Format();
    std::vector<std::int16_t> samples(reader.DataSize() / 2);
    EXPECT_EQ(reader.Read(samples.data(), static_cast<std::uint32_t>(samples.size() * 2)),
              samples.size() * 2);
    return samples;
}

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, so comparing
// with the earlier text also notices an output that was deleted.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct CommandCase
{
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores but
    // no spaces or dashes.
    const char* name;
    std::vector<std::string> command; // without the file names
    std::uint32_t rate;
    int channels;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.name;
}

class EnhanceCommandTest : public testing::TestWithParam<CommandCase>
{
protected:
    std::string Path(const char* name) const { return (m_sandbox.Root() / name).string(); }
    tesmira::test::TestSandbox m_sandbox;
};

TEST_P(EnhanceCommandTest, WritesTheLibrarysOutputInTheInputFormat)
{
    const CommandCase& c = GetParam();
    tesmira::testdata::NoisySpeechSpec spec;
    spec.sampleRate = c.rate;
    spec.channels = c.channels;
    spec.seconds = 2.3; // whole blocks and a short last one
    spec.seed = 5;
    std::vector<std::int16_t> input = tesmira::testdata::MakeNoisySpeech(spec);
    input.push_back(123); // an odd sample count: the stream ends mid-step
    const PcmFormat format(static_cast<std::uint16_t>(c.channels), c.rate, 16);
    WriteWave(Path("in.wav"), format, input);

    std::vector<std::string> args = c.command;
    // The file names go right after the command word, so {"enhance", "--agc"} becomes enhance
    // in.wav out.wav --agc.
    args.insert(args.begin() + 1, {Path("in.wav"), Path("out.wav")});
    const auto result = Tesmira(args);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");

    // The same processing in-process: one object, blocks of the audio threads' size.
    std::vector<std::int16_t> expected = input;
    // The channel count is not used here: in the stereo case the interleaved samples pass through
    // the object as one run.
    tesmira::enhance::COlvekAlg alg(c.rate, 16, 0);
    // The size is in bytes and the loop counts 16-bit samples, hence the half. The samples of both
    // channels count, not frames. The blocks must be cut as the tool cuts them, because the
    // outputs are compared sample for sample.
    const std::size_t block = static_cast<std::size_t>(tesmira::audio::BlockSizeForRate(c.rate)) / 2;
    const bool harmonic = c.command[0] == "harmonic";
    const bool agc = std::find(c.command.begin(), c.command.end(), "--agc") != c.command.end();
    // Works in place: expected starts as the input and is the reference output after the loop. The
    // last round takes what is left, so it does not run past the end.
    for (std::size_t at = 0; at < expected.size(); at += block)
    {
        const auto count = static_cast<std::uint32_t>(std::min(block, expected.size() - at));
        if (harmonic)
            alg.HarmonicFilter(expected.data() + at, count, true);
        else
            alg.Apply(expected.data() + at, count, agc);
    }

    PcmFormat written;
    // This call fills in written, so it must come before the comparison of the formats.
    const std::vector<std::int16_t> output = ReadSamples(Path("out.wav"), written);
    EXPECT_EQ(written, format);
    EXPECT_EQ(output, expected);
    // Without this the test would also pass if the tool and the library both left the signal
    // untouched.
    EXPECT_NE(output, input);
    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(m_sandbox.Root()))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
}

// The lambda puts the case's name in place of an index, giving names that end in "/Agc8k" rather
// than "/1".
INSTANTIATE_TEST_SUITE_P(Commands, EnhanceCommandTest,
                         testing::Values(CommandCase{"NoiseReduction16k", {"enhance"}, 16000, 1},
                                         CommandCase{"Agc8k", {"enhance", "--agc"}, 8000, 1},
                                         CommandCase{"AgcFirst48k", {"enhance", "--agc"}, 48000, 1},
                                         CommandCase{"Stereo44k1", {"enhance"}, 44100, 2},
                                         CommandCase{"Harmonic16k", {"harmonic"}, 16000, 1}),
                         [](const testing::TestParamInfo<CommandCase>& info)
                         { return std::string(info.param.name); });

struct RefusalCase
{
    const char* name;
    std::string input; // file name in the sandbox, or a fixture path
    // A part of the error output, not the whole text.
    std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class EnhanceCommandRefusalTest : public testing::TestWithParam<RefusalCase>
{
protected:
    // Creates the input files for each case anew, though a case reads at most one of them.
    // "missing.wav" is left out on purpose, for the case in which opening fails.
    void SetUp() override
    {
        const auto root = m_sandbox.Root();
        std::vector<std::int16_t> samples(4000, 100);
        // One hertz below the lowest rate accepted, to test the limit itself.
        WriteWave((root / "slow.wav").string(), PcmFormat(1, 7999, 16), samples);
        WriteWave((root / "fast.wav").string(), PcmFormat(1, 192000, 16), samples);
        // The 4000 values take 8000 bytes, which the header declares as 8-bit samples. What they
        // sound like does not matter, since the format is refused.
        WriteWave((root / "eight.wav").string(), PcmFormat(1, 8000, 8), samples);
        std::ofstream((root / "text.wav").string()) << "not a wave file at all\n";
    }
    tesmira::test::TestSandbox m_sandbox;
};

TEST_P(EnhanceCommandRefusalTest, RefusesAndLeavesTheOutputAlone)
{
    const RefusalCase& c = GetParam();
    // A leading slash marks a fixture, so the fixture folder must be an absolute path. The name
    // must not be empty, because front() needs a first character.
    const std::string input = c.input.front() == '/' ? c.input : (m_sandbox.Root() / c.input).string();
    const std::string out = (m_sandbox.Root() / "out.wav").string();
    // Written once, before the loop, so the text has to survive both commands.
    std::ofstream(out) << "an earlier file";
    // The loop variable is a std::string, not a const char*, so that the message below can be put
    // together with +.
    for (const std::string command : {"enhance", "harmonic"})
    {
        const auto result = Tesmira({command, input, out});
        EXPECT_EQ(result.exitStatus, 1) << command;
        EXPECT_NE(result.err.find("tesmira " + command + ": "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(FileText(out), "an earlier file");
    }
    // No temporary file stays behind.
    for (const auto& entry : std::filesystem::directory_iterator(m_sandbox.Root()))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EnhanceCommandRefusalTest,
    testing::Values(RefusalCase{"Missing", "missing.wav", "cannot open"},
                    RefusalCase{"NotWave", "text.wav", "is not a readable WAV file"},
                    RefusalCase{"EightBit", "eight.wav", "8-bit samples; only 16-bit PCM can be enhanced"},
                    RefusalCase{"Extensible24Bit",
                                std::string(TESMIRA_WAV_FIXTURES) + "/extensible_24bit.wav",
                                "only 16-bit PCM can be enhanced"},
                    RefusalCase{"RateBelow8000", "slow.wav", "sample rate of 7999 Hz"},
                    RefusalCase{"RateAboveTheBank", "fast.wav", "sample rate of 192000 Hz"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(EnhanceCommandUsageTest, WrongCommandLinesAreUsageErrors)
{
    tesmira::test::TestSandbox sandbox;
    // Too few names, too many, an unknown option, and --agc with harmonic, which does not take it.
    // The test creates none of these files and still expects status 2, not 1: the words are
    // checked before a file is opened.
    const std::vector<std::vector<std::string>> cases = {
        {"enhance"},
        {"enhance", "a.wav"},
        {"enhance", "a.wav", "b.wav", "c.wav"},
        {"enhance", "a.wav", "b.wav", "--agx"},
        {"harmonic", "a.wav"},
        {"harmonic", "a.wav", "b.wav", "--agc"},
    };
    for (const auto& args : cases)
    {
        const auto result = Tesmira(args);
        EXPECT_EQ(result.exitStatus, 2) << args.size() << " " << args.back();
        EXPECT_NE(result.err.find("usage"), std::string::npos) << result.err;
    }
}

TEST(EnhanceCommandUsageTest, OutputFolderThatDoesNotExistFails)
{
    tesmira::test::TestSandbox sandbox;
    // The input is a valid file, so the failure can come from the output path alone.
    const std::string in = (sandbox.Root() / "in.wav").string();
    WriteWave(in, PcmFormat(1, 16000, 16), std::vector<std::int16_t>(3000, 7));
    const auto result = Tesmira({"enhance", in, (sandbox.Root() / "no" / "such" / "out.wav").string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("cannot create"), std::string::npos) << result.err;
}

} // namespace
