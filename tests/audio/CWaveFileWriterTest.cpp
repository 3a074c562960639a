#include "audio/CWaveFileReader.h"
#include "audio/CWaveFileWriter.h"

#include "RunProgram.h"
#include "TestSandbox.h"
#include "WavBytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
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
    static void WriteFile(const std::string& path, const PcmFormat& format, const Bytes& data, std::size_t piece)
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
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{4095}, std::size_t{70000}})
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
    EXPECT_EQ(ReadAllData(PathOf("held.wav")), Bytes({'a', 'b', 'c', 'd'})) << "the refused writer cut the file";
    EXPECT_TRUE(writer.Close());
    EXPECT_TRUE(second.Create(PathOf("held.wav"), PcmFormat(1, 16000, 16)));
}

TEST_F(WaveFileWriterTest, FullDiskIsReportedByWrite)
{
    CWaveFileWriter writer;
    ASSERT_TRUE(writer.Create("/dev/full", PcmFormat(1, 16000, 16)));
    const Bytes block = Pattern(2048);
    EXPECT_EQ(writer.Write(block.data(), block.size()), -1);
    EXPECT_EQ(writer.LastError(), WaveWriteError::DiskFull);
    EXPECT_EQ(writer.LastErrno(), ENOSPC);
    EXPECT_EQ(writer.Write(block.data(), block.size()), -1) << "a failed writer must keep refusing";
    EXPECT_FALSE(writer.Close());
}

// Runs `body` in a child process and returns its exit code (the body reports by exit code).
template <typename Body>
int InChild(Body body)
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
    const int code = InChild([&] {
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
        writer.Close();
        return 0;
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(ReadAllData(path), Pattern(10000));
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
    const Case cases[] = {{PcmFormat(1, 16000, 16), 64000}, {PcmFormat(2, 44100, 16), 17640}, {PcmFormat(1, 8000, 8), 801}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        const std::string path = PathOf("ours.wav");
        const Bytes data = Pattern(c.bytes);
        WriteFile(path, c.format, data, 4096);

        const auto info = [&](const char* option) {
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
