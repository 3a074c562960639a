// Save As of the recording as a WAV copy, on its worker thread: the copy takes the target's name only
// when it is whole and on the disk; a write that fails half-way (a full disk), a Cancel, a source
// that is no WAV file or a target that cannot be made leave the file being replaced as it was and
// no temporary behind.

#include "TestSandbox.h"

#include "audio/CWaveFileWriter.h"
#include "audio/PcmFormat.h"
#include "conversion/ConversionLoop.h"
#include "conversion/WavCopyRun.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

namespace tesmira::conversion
{
namespace
{
namespace fs = std::filesystem;

QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "conversion_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// While it lives, files this process writes cannot grow past `bytes`: a write beyond fails as on a
// full disk (EFBIG, with SIGXFSZ ignored).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousSignal);
    }

private:
    rlimit m_previous{};
    void (*m_previousSignal)(int) = nullptr;
};

class WavCopyRunTest : public ::testing::Test
{
protected:
    WavCopyRunTest()
    {
        Application();
        fs::create_directories(m_out);
        // A mono 16-bit recording of 4 MB whose samples count up: any lost, doubled or moved piece shows.
        audio::CWaveFileWriter writer;
        EXPECT_TRUE(writer.Create(m_source.string(), audio::PcmFormat(1, 16000, 16)));
        std::vector<std::int16_t> samples(1u << 21);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(i * 7);
        EXPECT_EQ(writer.Write(samples.data(), samples.size() * 2),
                  static_cast<std::int64_t>(samples.size() * 2));
        EXPECT_TRUE(writer.Close());
    }

    std::vector<std::string> OutEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_out))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TestSandbox m_sandbox;
    fs::path m_source = m_sandbox.Root() / "TesmiraRecorded.wav";
    fs::path m_out = m_sandbox.Root() / "saves";
};

TEST_F(WavCopyRunTest, TheCopyReplacesTheTargetWhenWholeAndReportsProgress)
{
    const fs::path target = m_out / "meeting.wav";
    std::ofstream(target) << "the earlier meeting";
    WavCopyRun run(m_source.string(), target.string());
    std::vector<int> reports;
    const ConversionResult result =
        RunConversionToEnd(run, [&](int percent) { reports.push_back(percent); }, {});
    ASSERT_EQ(result.outcome, ConversionOutcome::Converted) << result.errorText;
    EXPECT_EQ(run.FailedStep(), WavCopyRun::Failure::None);
    ASSERT_GE(reports.size(), 3u) << "a report per piece of 1 MB";
    EXPECT_EQ(reports.back(), 100);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(Bytes(target), Bytes(m_source));
    EXPECT_EQ(OutEntries(), std::vector<std::string>{"meeting.wav"});
}

TEST_F(WavCopyRunTest, AFailureOrCancelLeavesTheReplacedFileAsItWas)
{
    struct Case
    {
        const char* name;
        WavCopyRun::Failure failure;
        ConversionOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"a write fails half-way, as on a full disk", WavCopyRun::Failure::CannotWrite,
         ConversionOutcome::Failed},
        {"cancelled at the first progress", WavCopyRun::Failure::None, ConversionOutcome::Cancelled},
        {"the source is no WAV file", WavCopyRun::Failure::CannotOpen, ConversionOutcome::Failed},
        {"the target is a folder", WavCopyRun::Failure::CannotCreate, ConversionOutcome::Failed},
    };
    const fs::path target = m_out / "meeting.wav";
    const fs::path folderTarget = m_out / "folder.wav";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_out);
        fs::create_directories(m_out);
        std::ofstream(target) << "the earlier meeting";
        fs::create_directory(folderTarget);
        const std::string name = c.name;
        fs::path source = m_source;
        if (name.find("no WAV") != std::string::npos)
        {
            source = m_sandbox.Root() / "notes.txt";
            std::ofstream(source) << "not a recording";
        }
        const fs::path into = name.find("folder") != std::string::npos ? folderTarget : target;
        WavCopyRun run(source.string(), into.string());
        ConversionResult result;
        if (name.find("full disk") != std::string::npos)
        {
            const FileSizeLimit limit(1u << 20);
            result = RunConversionToEnd(run, {}, {});
        }
        else if (name.find("cancel") != std::string::npos)
            result = RunConversionToEnd(run, [&](int) { run.Cancel(); }, {});
        else
            result = RunConversionToEnd(run, {}, {});
        EXPECT_EQ(result.outcome, c.outcome) << result.errorText;
        EXPECT_EQ(run.FailedStep(), c.failure);
        EXPECT_EQ(Bytes(target), "the earlier meeting");
        EXPECT_TRUE(fs::is_directory(folderTarget));
        EXPECT_TRUE(fs::is_empty(folderTarget));
        EXPECT_EQ(OutEntries(), (std::vector<std::string>{"folder.wav", "meeting.wav"}))
            << "no temporary is left";
    }
}

} // namespace
} // namespace tesmira::conversion
