#include "audio/CWaveFileWriter.h"
#include "audio/CWaveFileReader.h"
#include "audio/RecordingFailureText.h"

#include "RunProgram.h"
#include "TestSandbox.h"
#include "WavBytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tesmira::audio
{
namespace
{

using test::Bytes;
using test::Pattern;
using test::Read32At;

class WaveFileWriterTest : public ::testing::Test
{
protected:
    std::string PathOf(const std::string& name) const { return (m_sandbox.Root() / name).string(); }

    // Writes `data` in pieces of at most `piece` bytes and closes the file.
    static void WriteFile(const std::string& path, const PcmFormat& format, const Bytes& data,
                          std::size_t piece)
    {
        CWaveFileWriter writer;
        ASSERT_TRUE(writer.Create(path, format));
        for (std::size_t done = 0; done < data.size(); done += piece)
        {
            const std::size_t bytes = std::min(piece, data.size() - done);
            ASSERT_EQ(writer.Write(data.data() + done, bytes), static_cast<std::int64_t>(bytes));
        }
        EXPECT_EQ(writer.DataBytes(), data.size());
        EXPECT_TRUE(writer.Close());
        EXPECT_TRUE(writer.Close()); // a closed writer: nothing happens
    }

    static Bytes ReadAllData(const std::string& path)
    {
        CWaveFileReader reader;
        EXPECT_TRUE(reader.Open(path));
        Bytes all(reader.DataSize());
        EXPECT_EQ(reader.Read(all.data(), reader.DataSize()), reader.DataSize());
        return all;
    }

    test::TestSandbox m_sandbox;
};

TEST_F(WaveFileWriterTest, ClosedFileHasTheFixedLayout)
{
    const PcmFormat format(1, 16000, 16);
    // 70 000 bytes cross two once-a-second fix-ups; the odd sizes need a pad byte.
    for (const std::size_t n :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{4095}, std::size_t{70000}})
    {
        SCOPED_TRACE(n);
        const std::string path = PathOf("layout.wav");
        const Bytes data = Pattern(n, 3);
        WriteFile(path, format, data, 2048);

        const Bytes file = test::ReadBytes(path);
        const std::size_t pad = n % 2;
        ASSERT_EQ(file.size(), 46 + n + pad);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
        EXPECT_EQ(Read32At(file, 4), 38 + n + pad);
        EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(Read32At(file, 16), 18u);
        const auto formatBytes = format.ToBytes();
        EXPECT_EQ(Bytes(file.begin() + 20, file.begin() + 38), Bytes(formatBytes.begin(), formatBytes.end()));
        EXPECT_EQ(std::string(file.begin() + 38, file.begin() + 42), "data");
        EXPECT_EQ(Read32At(file, 42), n);
        EXPECT_EQ(Bytes(file.begin() + 46, file.begin() + 46 + static_cast<std::ptrdiff_t>(n)), data);
        if (pad != 0)
        {
            EXPECT_EQ(file.back(), 0);
        }
        EXPECT_EQ(ReadAllData(path), data);
    }
}

TEST_F(WaveFileWriterTest, ExtraFormatSizeIsWrittenAsZero)
{
    // The writer never writes extra format bytes, so an extra size taken from a non-PCM source
    // would make the 18-byte format chunk lie about its length.
    PcmFormat format(2, 22050, 8);
    format.cbSize = 22;
    WriteFile(PathOf("copy.wav"), format, Pattern(10), 10);
    const Bytes file = test::ReadBytes(PathOf("copy.wav"));
    EXPECT_EQ(file[36], 0);
    EXPECT_EQ(file[37], 0);
    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(PathOf("copy.wav")));
    EXPECT_EQ(reader.Format(), PcmFormat::CopyOf(format));
}

TEST_F(WaveFileWriterTest, CreateFailsWhereNoFileCanBeMadeOrAnotherWriterHoldsIt)
{
    CWaveFileWriter writer;
    EXPECT_FALSE(writer.Create(PathOf("no/such/folder/x.wav"), PcmFormat(1, 16000, 16)));
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(writer.Write("ab", 2), -1);
    EXPECT_EQ(writer.LastError(), WaveWriteError::NotOpen);

    ASSERT_TRUE(writer.Create(PathOf("held.wav"), PcmFormat(1, 16000, 16)));
    ASSERT_EQ(writer.Write("abcd", 4), 4);
    CWaveFileWriter second;
    EXPECT_FALSE(second.Create(PathOf("held.wav"), PcmFormat(1, 16000, 16)));
    EXPECT_EQ(ReadAllData(PathOf("held.wav")), Bytes({'a', 'b', 'c', 'd'}))
        << "the refused writer cut the file";
    EXPECT_TRUE(writer.Close());
    EXPECT_TRUE(second.Create(PathOf("held.wav"), PcmFormat(1, 16000, 16)));
}

// Runs `body` in a child process and returns its exit code (the body reports by exit code).
template <typename Body> int InChild(Body body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(WaveFileWriterTest, FileSizeLimitIsReportedAndTheFileStaysReadable)
{
    const std::string path = PathOf("limited.wav");
    constexpr rlim_t kLimit = 46 + 10000;
    const Bytes data = Pattern(40960);
    const int code = InChild(
        [&]
        {
            std::signal(SIGXFSZ, SIG_IGN); // otherwise the limit kills the process
            const rlimit limit{kLimit, kLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 10;
            CWaveFileWriter writer;
            if (!writer.Create(path, PcmFormat(1, 16000, 16)))
                return 11;
            std::size_t done = 0;
            while (done < data.size() && writer.Write(data.data() + done, 2048) == 2048)
                done += 2048;
            if (done == data.size())
                return 12;
            if (writer.LastError() != WaveWriteError::FileTooLarge || writer.LastErrno() != EFBIG)
                return 13;
            (void)writer.Close(); // what it did is what the test looks at next
            return 0;
        });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(ReadAllData(path), Pattern(10000));
}

// The file system refuses data (the process's file size limit, as a full disk would) at the point
// each case names, the last block written out by Close included: the writer says so, and the file
// stays a WAV whose sizes match exactly the whole frames it holds.
TEST_F(WaveFileWriterTest, RefusedDataIsReportedEvenAtTheLastBlockAndTheHeaderMatchesTheFile)
{
    struct Case
    {
        const char* where;
        std::size_t dataBytes; // written in blocks of 2048 bytes
        rlim_t limit;          // file bytes the system takes
        bool writeFails;       // a Write sees it (else only Close)
    };
    // The first block is written out at once, the next ones wait in the 32 KiB buffer until a
    // fix-up (32 000 bytes) or Close; an odd limit cuts a frame in two.
    const Case cases[] = {
        {"a block in the middle", 40 * 2048, 46 + 40001, true},
        {"the last blocks, written out by Close", 5 * 2048, 46 + 4 * 2048 + 1001, false},
        {"the pad byte, written by Close", 2047, 46 + 2047, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        const std::string path = PathOf("full.wav");
        const Bytes data = Pattern(c.dataBytes);
        const std::size_t dataBytes = c.dataBytes;
        const int code = InChild(
            [&]
            {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{c.limit, c.limit};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return 10;
                CWaveFileWriter writer;
                if (!writer.Create(path, PcmFormat(1, 16000, 16)))
                    return 11;
                bool refused = false;
                for (std::size_t done = 0; done < dataBytes && !refused; done += 2048)
                    refused =
                        writer.Write(data.data() + done, std::min<std::size_t>(2048, dataBytes - done)) < 0;
                if (refused != c.writeFails)
                    return 12;
                if (writer.Close())
                    return 13;
                if (writer.LastError() != WaveWriteError::FileTooLarge || writer.LastErrno() != EFBIG ||
                    writer.ReachedSizeLimit())
                    return 14;
                return 0;
            });
        ASSERT_EQ(code, 0);

        const Bytes file = test::ReadBytes(path);
        ASSERT_GE(file.size(), 46u);
        const std::uint32_t kept = Read32At(file, 42);
        EXPECT_EQ(kept % 2, 0u) << "a frame cut in two counts as data";
        EXPECT_EQ(file.size(), 46u + kept);
        EXPECT_EQ(Read32At(file, 4), 38u + kept);
        EXPECT_GT(46 + kept + 2, c.limit) << "data that reached the file is not counted";
        EXPECT_EQ(ReadAllData(path), Pattern(kept));
    }
}

// Only a regular file (or a new name) takes a recording: a pipe would hold the writer until a
// reader comes, a device or a folder is no WAV file. Each is refused before anything is written.
TEST_F(WaveFileWriterTest, AnythingButARegularFileIsRefused)
{
    const auto root = m_sandbox.Root();
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(root / "folder");
    std::filesystem::create_symlink(root / "pipe", root / "link-to-pipe");
    std::filesystem::create_symlink(root / "folder", root / "link-to-folder");
    std::filesystem::create_symlink("/dev/null", root / "link-to-null");
    for (const std::string& path : {(root / "pipe").string(), (root / "folder").string(),
                                    std::string("/dev/null"), (root / "link-to-pipe").string(),
                                    (root / "link-to-folder").string(), (root / "link-to-null").string()})
    {
        SCOPED_TRACE(path);
        CWaveFileWriter writer;
        EXPECT_FALSE(writer.Create(path, PcmFormat(1, 16000, 16)));
        EXPECT_TRUE(writer.TargetNotRegular());
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_EQ(RecordingOpenFailureText(path, writer),
                  "Unable to open file: " + path +
                      "\nIt is not a regular file (a folder, a device or a pipe); a recording is written "
                      "only into a file.");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(root / "pipe"));
    EXPECT_TRUE(std::filesystem::is_empty(root / "folder"));

    // A link to a regular file is never written through: refused, the link and its file as they were.
    test::WriteBytes(root / "target.wav", Bytes(100, 7));
    std::filesystem::create_symlink(root / "target.wav", root / "link.wav");
    CWaveFileWriter writer;
    EXPECT_FALSE(writer.Create(PathOf("link.wav"), PcmFormat(1, 16000, 16)));
    EXPECT_TRUE(writer.TargetIsLink());
    EXPECT_FALSE(writer.TargetNotRegular());
    EXPECT_EQ(writer.LastErrno(), ELOOP);
    EXPECT_TRUE(std::filesystem::is_symlink(root / "link.wav"));
    EXPECT_EQ(test::ReadBytes(root / "target.wav"), Bytes(100, 7));
}

// Open takes the file without changing it; only Begin cuts it. A recording that never begins
// leaves an existing file as it was and no new file behind.
TEST_F(WaveFileWriterTest, AnOpenedFileIsCutOnlyWhenTheRecordingBegins)
{
    const Bytes old = Pattern(5000, 9);
    test::WriteBytes(PathOf("old.wav"), old);
    const std::string fresh = PathOf("new.wav");
    for (const std::string& path : {PathOf("old.wav"), fresh})
    {
        SCOPED_TRACE(path);
        CWaveFileWriter writer;
        ASSERT_TRUE(writer.Open(path, PcmFormat(1, 16000, 16)));
        CWaveFileWriter second;
        EXPECT_FALSE(second.Open(path, PcmFormat(1, 16000, 16))) << "the lock is held from Open on";
        EXPECT_EQ(writer.Write("ab", 2), -1) << "nothing is written before Begin";
        writer.Abandon();
        EXPECT_FALSE(writer.IsOpen());
    }
    EXPECT_EQ(test::ReadBytes(PathOf("old.wav")), old);
    EXPECT_FALSE(std::filesystem::exists(fresh));

    CWaveFileWriter writer;
    ASSERT_TRUE(writer.Open(PathOf("old.wav"), PcmFormat(1, 16000, 16)));
    ASSERT_TRUE(writer.Begin());
    ASSERT_EQ(writer.Write("abcd", 4), 4);
    writer.Abandon(); // after Begin: the file is finished as by Close
    EXPECT_EQ(ReadAllData(PathOf("old.wav")), Bytes({'a', 'b', 'c', 'd'}));
}

// The RIFF sizes end at about 4 GiB (lowered here, so the test writes kilobytes): the whole frames
// that still fit are kept, and the failure is the size limit, told as such, not a full disk.
TEST_F(WaveFileWriterTest, TheSizeLimitKeepsWhatFitsAndIsToldAsTheLimit)
{
    const std::string path = PathOf("limit.wav");
    const Bytes data = Pattern(3 * 2048);
    {
        CWaveFileWriter writer(5001);
        ASSERT_TRUE(writer.Create(path, PcmFormat(1, 16000, 16)));
        EXPECT_EQ(writer.Write(data.data(), 2048), 2048);
        EXPECT_EQ(writer.Write(data.data() + 2048, 2048), 2048);
        EXPECT_EQ(writer.Write(data.data() + 4096, 2048), -1);
        EXPECT_EQ(writer.DataBytes(), 5000u);
        EXPECT_TRUE(writer.ReachedSizeLimit());
        EXPECT_EQ(writer.LastErrno(), 0);
        EXPECT_EQ(RecordingWriteFailureText(path, writer),
                  "Unable to write to file: " + path +
                      "\nThe recording has reached 4 GiB, the largest size a WAV file can have.\n"
                      "The recording has been stopped; the file keeps the sound recorded until then.");
        EXPECT_FALSE(writer.Close()) << "a recording cut by the limit is not a whole recording";
    }
    EXPECT_EQ(ReadAllData(path), Pattern(5000));
    EXPECT_EQ(test::ReadBytes(path).size(), 46u + 5000u);
    EXPECT_EQ(CWaveFileWriter().Create(path, PcmFormat(1, 16000, 16)), true);
    CWaveFileWriter fresh;
    EXPECT_EQ(RecordingWriteFailureText(path, fresh),
              "Unable to write to file: " + path +
                  "\nThe disk is full or the file is not writable.\n"
                  "The recording has been stopped; the file keeps the sound recorded until then.");
}

// A recording process killed at any moment leaves a file that plays up to its last fix-up, which
// is never more than a second of data behind.
TEST_F(WaveFileWriterTest, KilledWriterLeavesAPlayableFile)
{
    const PcmFormat format(1, 16000, 16);
    for (const std::size_t blocks : {std::size_t{1}, std::size_t{55}})
    {
        SCOPED_TRACE(blocks);
        const std::string path = PathOf("killed.wav");
        const Bytes data = Pattern(blocks * 2048);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0)
        {
            CWaveFileWriter writer;
            if (!writer.Create(path, format))
                _exit(1);
            for (std::size_t i = 0; i < blocks; ++i)
                writer.Write(data.data() + i * 2048, 2048);
            const char done = 1;
            (void)!write(ready[1], &done, 1);
            for (;;)
                pause();
        }
        close(ready[1]);
        char done = 0;
        ASSERT_EQ(read(ready[0], &done, 1), 1);
        close(ready[0]);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        CWaveFileReader reader;
        ASSERT_TRUE(reader.Open(path));
        const std::uint32_t kept = reader.DataSize();
        EXPECT_GT(kept, 0u);
        EXPECT_LE(kept, data.size());
        EXPECT_GT(kept + format.nAvgBytesPerSec, data.size()) << "more than a second of data lost";
        Bytes read(kept);
        ASSERT_EQ(reader.Read(read.data(), kept), kept);
        EXPECT_EQ(read, Bytes(data.begin(), data.begin() + kept));

        if (test::ProgramAvailable("soxi"))
        {
            const auto samples = test::RunProgram({"soxi", "-s", path});
            ASSERT_EQ(samples.exitStatus, 0) << samples.err;
            EXPECT_EQ(std::stoul(samples.out), kept / 2);
        }
    }
}

// Files we write are read right by sox.
TEST_F(WaveFileWriterTest, SoxReadsWhatWeWrite)
{
    if (!test::ProgramAvailable("sox") || !test::ProgramAvailable("soxi"))
        GTEST_SKIP() << "sox is not installed";
    struct Case
    {
        PcmFormat format;
        std::size_t bytes;
    };
    const Case cases[] = {
        {PcmFormat(1, 16000, 16), 64000}, {PcmFormat(2, 44100, 16), 17640}, {PcmFormat(1, 8000, 8), 801}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        const std::string path = PathOf("ours.wav");
        const Bytes data = Pattern(c.bytes);
        WriteFile(path, c.format, data, 4096);

        const auto info = [&](const char* option)
        {
            const auto result = test::RunProgram({"soxi", option, path});
            EXPECT_EQ(result.exitStatus, 0) << result.err;
            return result.out.empty() ? std::string() : result.out.substr(0, result.out.find('\n'));
        };
        EXPECT_EQ(info("-r"), std::to_string(c.format.nSamplesPerSec));
        EXPECT_EQ(info("-c"), std::to_string(c.format.nChannels));
        EXPECT_EQ(info("-b"), std::to_string(c.format.wBitsPerSample));
        EXPECT_EQ(info("-s"), std::to_string(c.bytes / c.format.nBlockAlign));

        const std::string raw = PathOf("ours.raw");
        const auto decoded = test::RunProgram({"sox", path, "-t", "raw", raw});
        ASSERT_EQ(decoded.exitStatus, 0) << decoded.err;
        EXPECT_EQ(test::ReadBytes(raw), data);
    }
}

} // namespace
} // namespace tesmira::audio
