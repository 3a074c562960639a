// The decoding run on its worker thread: the output takes the target's name only when the whole
// file was decoded; a cancelled or failed run leaves neither the target nor a temporary behind.

#include "RunProgram.h"
#include "TestSandbox.h"

#include "audio/CWaveFileReader.h"
#include "conversion/ConversionLoop.h"
#include "conversion/WavDecodeRun.h"
#include "conversion/WavPlayback.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fstream>

namespace tesmira::conversion
{
namespace
{
namespace fs = std::filesystem;

// The application object keeps a reference to argc and uses argv for its whole life, so all of
// them are static. The first call constructs it and later calls return the same object, so each
// fixture can ask for it without making a second one, which Qt does not allow.
QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "conversion_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

class WavDecodeRunTest : public ::testing::Test
{
protected:
    WavDecodeRunTest()
    {
        // This comes before any run is made, because the tests rely on Qt's event handling, down
        // to a direct processEvents call.
        Application();
        fs::create_directories(m_out);
        // Ten seconds of 48 kHz stereo A-law: decoding takes many pieces.
        EXPECT_EQ(
            test::RunProgram({"sox", "-n", "-r", "48000", "-c", "2", "-e", "a-law", "-b", "8",
                              m_source.string(), "synth", "10", "sine", "440", "sine", "660", "vol", "0.5"})
                .exitStatus,
            0);
    }

    // Builds a fresh run for every call, because the decoder found by the examination is moved
    // into the run and cannot serve twice. The route check shows that the A-law source really
    // needs decoding; a file that could be played directly would not exercise the run.
    std::unique_ptr<WavDecodeRun> Run(const fs::path& target)
    {
        WavPlayback wav = ExamineWavForPlayback(m_source.string());
        EXPECT_EQ(wav.route, WavRoute::Decode);
        return std::make_unique<WavDecodeRun>(std::move(wav.decoder), m_source.string(), target.string());
    }

    test::TestSandbox m_sandbox;
    fs::path m_source = m_sandbox.Root() / "call.wav";
    fs::path m_out = m_sandbox.Root() / "out";
};

TEST_F(WavDecodeRunTest, DecodedFileTakesTheTargetsNameAndReportsProgress)
{
    const fs::path target = m_out / "PlayWavTmp.wav";
    // An existing file under the target's name makes the run replace something; the checks on the
    // format and size below would fail if this text were still there.
    std::ofstream(target) << "the previous decoding";
    auto run = Run(target);
    std::vector<int> reports;
    const ConversionResult result =
        RunConversionToEnd(*run, [&](int percent) { reports.push_back(percent); }, {});
    ASSERT_EQ(result.outcome, ConversionOutcome::Converted) << result.errorText;
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 100);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));

    audio::CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(target.string()));
    EXPECT_EQ(reader.FormatTag(), audio::kWaveFormatPcm);
    EXPECT_EQ(reader.Channels(), 2);
    EXPECT_EQ(reader.SamplesPerSec(), 48000u);
    EXPECT_EQ(reader.BitsPerSample(), 16);
    // Ten seconds of 48000 frames at 4 bytes each (2 channels of 16 bits) is 1,920,000 bytes, so a
    // lost last piece or a doubled one shows here.
    EXPECT_EQ(reader.DataSize(), 10u * 48000u * 4u);
    // The count includes every entry in the folder, so the target must be the single one left.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_out), fs::directory_iterator()), 1)
        << "no temporary is left";
}

TEST_F(WavDecodeRunTest, CancelledOrFailedRunLeavesNothingBehind)
{
    {
        SCOPED_TRACE("cancelled at the first progress report");
        const fs::path target = m_out / "cancelled.wav";
        auto run = Run(target);
        // Cancel is called from inside the progress callback, when decoding has already begun, so
        // there may be a partly written output to clear away.
        const ConversionResult result = RunConversionToEnd(*run, [&](int) { run->Cancel(); }, {});
        EXPECT_EQ(result.outcome, ConversionOutcome::Cancelled);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_TRUE(fs::is_empty(m_out));
    }
    {
        SCOPED_TRACE("cancelled by the caller's stop request before it began");
        const fs::path target = m_out / "stopped.wav";
        auto run = Run(target);
        // The stop request answers true the first time it is asked, which covers a cancel with no
        // progress callback involved.
        const ConversionResult result = RunConversionToEnd(*run, {}, [] { return true; });
        EXPECT_EQ(result.outcome, ConversionOutcome::Cancelled);
        EXPECT_TRUE(fs::is_empty(m_out));
    }
    {
        SCOPED_TRACE("a folder that does not exist");
        const fs::path target = m_out / "missing" / "decoded.wav";
        auto run = Run(target);
        const ConversionResult result = RunConversionToEnd(*run, {}, {});
        EXPECT_EQ(result.outcome, ConversionOutcome::Failed);
        // The message names the folder, not the target file, and ends with the system's text for a
        // missing path.
        EXPECT_EQ(result.errorText,
                  "Cannot create a file in " + (m_out / "missing").string() + ": No such file or directory");
        EXPECT_TRUE(fs::is_empty(m_out));
    }
    {
        SCOPED_TRACE("the run goes away while it decodes");
        const fs::path target = m_out / "abandoned.wav";
        auto run = Run(target);
        run->Start();
        // The run is destroyed straight after Start, with no wait for a result. Handling the
        // pending events afterwards would bring out a notification still addressed to the
        // destroyed object, and the folder must already be empty by then.
        run.reset();
        QCoreApplication::processEvents();
        EXPECT_TRUE(fs::is_empty(m_out));
    }
}

} // namespace
} // namespace tesmira::conversion
