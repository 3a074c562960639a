// A recording whose file stops taking data (here: the process's file size limit, as a full disk
// would) is finished with what was written and the user is told once: in the middle of a recording
// the window is asked to stop; when only the last blocks, written out as the file is finished after
// Stop, do not fit, the engine's Stop tells it and the thread's exit code says the recording failed.
//
// The limit applies to the whole process, so the recording runs in a child: the parent sets the
// limit between fork and exec and re-runs this program with only the child test selected.

#include "EngineTestSupport.h"

#include "audio/CWaveFileReader.h"
#include "audio/EngineTexts.h"
#include "platform/virtual/VirtualScenarioBuilder.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tesmira::audio::test
{
namespace
{
using platform::VirtualScenarioBuilder;
using Kind = EngineEvent::Kind;

constexpr const char* kChildEnv = "TESMIRA_ENGINE_WRITE_FAILURE_FOLDER";
// Set: the child pauses the recording after that many blocks and stops it (else it records on).
constexpr const char* kBlocksEnv = "TESMIRA_ENGINE_WRITE_FAILURE_BLOCKS";
// Set: the child itself limits its files to that many bytes while it records, and lifts the limit
// again for its report (a limit below the report's own size).
constexpr const char* kRecordingLimitEnv = "TESMIRA_ENGINE_WRITE_FAILURE_RECORDING_LIMIT";
constexpr std::uint32_t kFileLimit = 46 + 10 * 2048 + 700;

class CaptureWriteFailure : public EngineFixture
{
};

// Runs only inside the child: records into the limited file and writes what it saw to a report.
// Disabled in normal runs; the parent runs it in the child with --gtest_also_run_disabled_tests.
TEST_F(CaptureWriteFailure, DISABLED_ChildRecordsUntilTheFileIsFull)
{
    const char* folder = std::getenv(kChildEnv);
    if (folder == nullptr)
        GTEST_SKIP() << "runs as the child of RefusedWritesFinishTheFileAndStopTheRecording";
    m_config.MicrophoneFile = (std::filesystem::path(folder) / "TesmiraRecorded.wav").string();
    UseScenario(VirtualScenarioBuilder().Capture(kDevice).Tone(440, 8000).Fast().Build());
    const char* blocksText = std::getenv(kBlocksEnv);
    const int blocks = blocksText != nullptr ? std::atoi(blocksText) : 0;
    int taken = 0;
    if (blocks > 0)
        m_window.onBlock = [&](const BlockArrivedNotice&)
        {
            if (++taken == blocks)
                Engine().SetTransportState(TransportState::PauseRecording);
        };
    rlimit unlimited{};
    ::getrlimit(RLIMIT_FSIZE, &unlimited);
    if (const char* limit = std::getenv(kRecordingLimitEnv))
    {
        const rlimit recording{static_cast<rlim_t>(std::atoll(limit)), unlimited.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &recording), 0);
    }
    ASSERT_TRUE(StartRecording());
    if (blocks > 0)
        ASSERT_TRUE(m_log.WaitFor(Kind::Block, static_cast<std::size_t>(blocks), 20s));
    else
        ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 20s));
    Engine().Stop();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &unlimited), 0);

    std::ofstream report(std::filesystem::path(folder) / "report.txt");
    const auto events = m_log.Events();
    for (const EngineEvent& event : events)
    {
        if (event.kind == Kind::Box)
            report << "box\n"
                   << event.box.caption << '\n'
                   << static_cast<int>(event.box.icon) << '\n'
                   << event.box.text << "\n.\n";
        else if (event.kind == Kind::StopRequest)
            report << "stop\n";
    }
    report << "exit " << Engine().ThreadExitCode() << '\n';
    report << "blocks " << m_log.Count(Kind::Block) << '\n';
    report << "recorded " << Engine().RecordingMade() << '\n';
}

// Runs the child test under a file size limit of `limit` bytes; returns its report.
std::string RecordInChild(const std::filesystem::path& folder, rlim_t limit, int blocks,
                          const std::string& recordingLimit = {})
{
    char self[4096] = {};
    EXPECT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string env = std::string(kChildEnv) + "=" + folder.string();
    const std::string blocksEnv = std::string(kBlocksEnv) + "=" + std::to_string(blocks);
    const std::string recordingLimitEnv = std::string(kRecordingLimitEnv) + "=" + recordingLimit;
    const std::string filter = "--gtest_filter=CaptureWriteFailure.DISABLED_ChildRecordsUntilTheFileIsFull";
    const std::string alsoDisabled = "--gtest_also_run_disabled_tests";

    const pid_t child = ::fork();
    EXPECT_GE(child, 0);
    if (child == 0)
    {
        // Only async-signal-safe calls between fork and exec. A write past the limit then fails
        // with EFBIG instead of killing the process; both settings survive the exec.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileLimit{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &fileLimit);
        ::putenv(const_cast<char*>(env.c_str()));
        ::putenv(const_cast<char*>(blocksEnv.c_str()));
        if (!recordingLimit.empty())
            ::putenv(const_cast<char*>(recordingLimitEnv.c_str()));
        char* argv[] = {self, const_cast<char*>(filter.c_str()), const_cast<char*>(alsoDisabled.c_str()),
                        nullptr};
        ::execv(self, argv);
        ::_exit(127);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "child died with signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream reportFile(folder / "report.txt");
    return {std::istreambuf_iterator<char>(reportFile), std::istreambuf_iterator<char>()};
}

// The file is finished: its sizes match the whole samples it holds (up to the limit, the part of
// the last block that still fitted included).
void ExpectFinishedUpTo(const std::filesystem::path& file, rlim_t limit, std::uint32_t atLeast)
{
    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(file.string()));
    EXPECT_EQ(reader.DataSize() % 2, 0u);
    EXPECT_GE(reader.DataSize(), atLeast);
    EXPECT_LE(46 + reader.DataSize(), limit);
    EXPECT_GT(46 + reader.DataSize() + 2, limit) << "data that reached the file is not counted";
    EXPECT_EQ(std::filesystem::file_size(file), 46u + reader.DataSize());
    std::ifstream raw(file, std::ios::binary);
    std::uint8_t header[8] = {};
    raw.read(reinterpret_cast<char*>(header), sizeof header);
    const std::uint32_t riffSize =
        header[4] | (header[5] << 8) | (header[6] << 16) | (std::uint32_t{header[7]} << 24);
    EXPECT_EQ(riffSize, 38u + reader.DataSize());
}

std::string WriteFailureBox(const std::filesystem::path& file)
{
    return "box\nMicrophoneThread\n" + std::to_string(static_cast<int>(platform::PromptIcon::Error)) +
           "\nUnable to write to file: " + file.string() + " (the file is larger than the system allows)" +
           "\nThe disk is full or the file is not writable.\n"
           "The recording has been stopped; the file keeps the sound recorded until then.\n.\n";
}

TEST(CaptureWriteFailureParent, RefusedWritesFinishTheFileAndStopTheRecording)
{
    if (std::getenv(kChildEnv) != nullptr)
        GTEST_SKIP() << "the child runs the recording only";
    const auto folder = tesmira::test::MakeTempFolder("tesmira-fsize");
    const std::string report = RecordInChild(folder, kFileLimit, 0);
    const auto file = folder / "TesmiraRecorded.wav";
    // The stop request first, as for a failing device; told once, by the Stop (the window is Ready
    // by then and asks its save question after the box).
    EXPECT_EQ(report.find("stop\n" + WriteFailureBox(file) + "exit 205\n"), 0u) << report;
    ExpectFinishedUpTo(file, kFileLimit, 10u * 2048u);
    std::filesystem::remove_all(folder);
}

// Five blocks, less than the half second the write-behind gathers before it writes: none reaches the
// file before Stop, however the threads are scheduled; all five are written as the file is finished,
// and only part of them fits then.
TEST(CaptureWriteFailureParent, LastBlocksThatDoNotFitWhenTheFileIsFinishedFailTheRecording)
{
    if (std::getenv(kChildEnv) != nullptr)
        GTEST_SKIP() << "the child runs the recording only";
    const auto folder = tesmira::test::MakeTempFolder("tesmira-fsize-last");
    constexpr rlim_t kLimit = 46 + 3 * 2048 + 1001;
    const std::string report = RecordInChild(folder, kLimit, 5);
    const auto file = folder / "TesmiraRecorded.wav";
    // Told once (by the engine's Stop: the window waits for the thread then), no stop request (the
    // recording was being stopped already), and the thread's exit code is the write failure's.
    EXPECT_EQ(report, WriteFailureBox(file) + "exit 205\nblocks 5\nrecorded 1\n");
    ExpectFinishedUpTo(file, kLimit, 3u * 2048u);
    std::filesystem::remove_all(folder);
}

// A file that takes not even its first block made no take: the recording counts as not made, so the
// window asks no question about it (a Yes would save the recording before it under a new name).
TEST(CaptureWriteFailureParent, AFileThatTakesNoSoundAtAllMakesNoRecording)
{
    if (std::getenv(kChildEnv) != nullptr)
        GTEST_SKIP() << "the child runs the recording only";
    const auto folder = tesmira::test::MakeTempFolder("tesmira-fsize-none");
    const std::string report = RecordInChild(folder, RLIM_INFINITY, 0, "40");
    EXPECT_EQ(report.find("stop\n" + WriteFailureBox(folder / "TesmiraRecorded.wav") + "exit 205\n"), 0u)
        << report;
    EXPECT_NE(report.find("recorded 0\n"), std::string::npos) << report;
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tesmira::audio::test
