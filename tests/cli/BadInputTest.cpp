// The tesmira tool given files that are not what it expects, run as a user runs it.

#include "RunProgram.h"
#include "SpecialFiles.h"
#include "TestSandbox.h"
#include "WavBytes.h"

#include "audio/CWaveFileReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tesmira::cli
{
namespace
{
namespace fs = std::filesystem;
using test::Bytes;

// Long enough for a loaded machine, short enough that a hang fails the test at once.
constexpr unsigned kTimeLimitSeconds = 20;

// Puts the tool's path in front of the arguments. A run that passes the time limit comes back with
// timedOut set, so a hang shows up as a failed expectation.
test::ProgramResult Tesmira(std::vector<std::string> args)
{
    args.insert(args.begin(), TESMIRA_TOOL_PATH);
    return test::RunProgram(args, kTimeLimitSeconds);
}

// A missing file reads as empty text, so a comparison with the expected content fails for it as
// well.
std::string Text(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets its own fixture and so its own sandbox. The input and output files lie in a
// subfolder of it, so the search for leftovers sees nothing else that the sandbox may hold.
class BadInputTest : public ::testing::Test
{
protected:
    // The folder can be made here because the sandbox, a member, is complete before the
    // constructor's body runs.
    BadInputTest() { fs::create_directory(Dir()); }

    fs::path Dir() const { return m_sandbox.Root() / "files"; }
    std::string Path(const std::string& name) const { return (Dir() / name).string(); }

    // One second of 16 kHz mono 16-bit samples (32 000 bytes of data after a 44-byte header), of
    // which the file keeps `keptBytes` bytes of data.
    std::string Wave(const std::string& name, std::size_t keptBytes = 32000)
    {
        const std::string path = Path(name);
        Bytes samples(32000);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::uint8_t>((i * 37) >> 3);
        test::WriteBytes(path,
                         test::RiffWave({test::Chunk("fmt ", test::FormatBody(1, 1, 16000, 32000, 2, 16)),
                                         test::Chunk("data", samples)}));
        // The cut comes after the whole file is written, so the header still promises 32000 bytes.
        // The 44 bytes are 12 for RIFF and WAVE, 24 for the format chunk and 8 for the data
        // chunk's header.
        fs::resize_file(path, 44 + keptBytes);
        return path;
    }

    // The entries of the files folder whose names hold ".partial" (temporaries left behind).
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(Dir()))
            if (entry.path().filename().string().find(".partial") != std::string::npos)
                found.push_back(entry.path().filename().string());
        return found;
    }

    test::TestSandbox m_sandbox;
};

TEST_F(BadInputTest, CommandsRefuseWhatIsNotARegularFileAtOnce)
{
    const std::string fifo = Path("fifo.wav");
    test::MakeFifo(fifo);
    fs::create_symlink(fifo, Path("link-to-fifo.wav"));
    fs::create_directory(Path("folder.wav"));
    // The socket needs a name to live until the end of the test; an unnamed one would be closed
    // again on this line.
    const test::BoundSocket socket(Path("socket.wav"));
    const std::pair<std::string, std::string> inputs[] = {
        {fifo, "is a FIFO"},
        {Path("link-to-fifo.wav"), "is a FIFO"},
        {Path("folder.wav"), "is a directory"},
        {Path("socket.wav"), "is a socket"},
        {"/dev/null", "is a character device"},
    };
    const std::string out = Path("out.wav");
    for (const auto& [input, what] : inputs)
    {
        // The error expected of `play` is about the file, so the file has to be checked before
        // anything is said about the device.
        const std::vector<std::string> commands[] = {
            {"info", input},
            {"play", input, "--device", "Nobody", "--audio", "virtual:demo"},
            {"enhance", input, out},
            {"harmonic", input, out},
        };
        for (const auto& args : commands)
        {
            SCOPED_TRACE(args[0] + " " + input);
            const auto result = Tesmira(args);
            // Nobody ever writes to the FIFO, so a plain open for reading would block until the
            // time limit. This tells such a hang from a wrong exit status.
            EXPECT_FALSE(result.timedOut) << "the command waited on the file";
            EXPECT_EQ(result.exitStatus, 1) << result.err;
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err,
                      "tesmira " + args[0] + ": " + input + " " + what + ", not a regular file\n");
        }
    }
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BadInputTest, PlaySaysWhichCheckRefusedTheFile)
{
    const std::string text = Path("text.wav");
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // tool runs.
    std::ofstream(text) << "not a wave file at all\n";
    // A well-formed RIFF file with data but no format chunk, so that only the missing format can
    // be the reason for the refusal.
    Bytes noFormat = test::RiffWave({test::Chunk("data", Bytes(100, 0))});
    test::WriteBytes(Path("nofmt.wav"), noFormat);
    const std::pair<std::string, std::string> cases[] = {
        {Path("missing.wav"), "cannot open " + Path("missing.wav") + ": No such file or directory"},
        // What the file is, its content says, whatever its name.
        {text, text + " is not a sound file this program can play"},
        {Path("nofmt.wav"), Path("nofmt.wav") + " is not a readable WAV file: it has no format chunk"},
        {Wave("empty.wav", 0), Path("empty.wav") +
                                   " is truncated: its header says 32000 bytes of sample data, "
                                   "the file holds no whole frame"},
    };
    for (const auto& [path, message] : cases)
    {
        SCOPED_TRACE(path);
        const auto result = Tesmira({"play", path, "--device", "Nobody", "--audio", "virtual:demo"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "tesmira play: " + message + "\n");
    }
}

TEST_F(BadInputTest, TruncatedFilesShowAndGiveWhatTheyHold)
{
    // 19957 bytes are 9978 whole frames of 2 bytes and one byte over, so 19956 count. At 32000
    // bytes a second that is 623.6 ms, shown as 623.
    const std::string cut = Wave("cut.wav", 19957); // ends inside a sample
    const auto info = Tesmira({"info", cut});
    EXPECT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_EQ(
        info.out,
        "format 0x0001 (PCM), 1 ch, 16000 Hz, 16 bit, block align 2, data 19956 bytes (header says 32000), "
        "duration 623 ms\n");
    // The truncation is only a warning here: it goes to the error stream while the exit status
    // stays 0.
    EXPECT_EQ(info.err, "tesmira info: " + cut +
                            " is truncated: its header says 32000 bytes of sample data, the "
                            "file holds 19956 bytes in whole frames\n");

    for (const std::string command : {"enhance", "harmonic"})
    {
        SCOPED_TRACE(command);
        const std::string out = Path(command + ".wav");
        const auto result = Tesmira({command, cut, out});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_NE(result.err.find(cut + " is truncated"), std::string::npos) << result.err;
        audio::CWaveFileReader reader;
        ASSERT_TRUE(reader.Open(out));
        // The output must describe itself correctly: its header gives the 19956 bytes really
        // there, not the 32000 promised by the input.
        EXPECT_FALSE(reader.IsTruncated());
        EXPECT_EQ(reader.DataSize(), 19956u);
    }

    // Nothing usable: a header and not one whole frame, or no data at all.
    for (const std::size_t kept : {std::size_t{0}, std::size_t{1}})
    {
        const std::string empty = Wave("empty.wav", kept);
        const auto described = Tesmira({"info", empty});
        // `info` fails here but still prints its description, so both streams are checked.
        EXPECT_EQ(described.exitStatus, 1);
        EXPECT_NE(described.out.find("data 0 bytes (header says 32000)"), std::string::npos) << described.out;
        EXPECT_NE(described.err.find("the file holds no whole frame"), std::string::npos) << described.err;
        const auto enhanced = Tesmira({"enhance", empty, Path("never.wav")});
        EXPECT_EQ(enhanced.exitStatus, 1);
        EXPECT_NE(enhanced.err.find("the file holds no whole frame"), std::string::npos) << enhanced.err;
        EXPECT_FALSE(fs::exists(Path("never.wav")));
    }
    // This file has no data chunk at all, unlike the ones above whose chunk is there but empty,
    // and it gets a message of its own.
    test::WriteBytes(Path("nodata.wav"),
                     test::RiffWave({test::Chunk("fmt ", test::FormatBody(1, 1, 16000, 32000, 2, 16))}));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", Path("nodata.wav")},
                                                 {"enhance", Path("nodata.wav"), Path("never.wav")}})
    {
        const auto result = Tesmira(args);
        EXPECT_EQ(result.exitStatus, 1) << args[0];
        EXPECT_EQ(result.err, "tesmira " + args[0] + ": " + Path("nodata.wav") + " holds no sample data\n");
    }
    EXPECT_TRUE(Leftovers().empty());
}

// An `enhance` killed outright (kill -9) cannot remove the temporary of its OUT, in whatever folder
// that was: the next start of the tool finds the folder in the record of temporaries and removes it.
TEST_F(BadInputTest, TheTemporaryOfAKilledRunIsRemovedAtTheNextStart)
{
    // This folder lies outside the one the other files are in, so the later `info` run, which is
    // given only the input, has no hint of it on its command line.
    const fs::path away = m_sandbox.Root() / "elsewhere";
    fs::create_directories(away);
    const std::string in = Wave("in.wav");
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::execl(TESMIRA_TOOL_PATH, TESMIRA_TOOL_PATH, "enhance", in.c_str(), (away / "out.wav").c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The run has to succeed, because it is what brings this folder into the record that the next
    // start goes by.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // What a kill -9 in the middle would have left beside that OUT, an hour ago.
    const fs::path left = away / ".out.wav.partial-K1LL3dRunXyz";
    std::ofstream(left) << "half an enhancement";
    // The age of an hour makes the file look like the remains of a run long gone, not the work of
    // one that has just started.
    fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::hours(1));

    const auto result = Tesmira({"info", in});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_FALSE(fs::exists(left)) << "the start left the killed run's temporary";
    // The clean-up may take only the temporary; the finished output beside it has to stay.
    EXPECT_TRUE(fs::exists(away / "out.wav"));
}

TEST_F(BadInputTest, EnhanceRefusesToReplaceWhatIsNotARegularFile)
{
    const std::string in = Wave("in.wav");
    test::MakeFifo(Path("fifo.wav"));
    fs::create_directory(Path("folder.wav"));
    fs::create_symlink(Path("fifo.wav"), Path("link-to-fifo.wav"));
    const test::BoundSocket socket(Path("socket.wav"));
    // A vector and not an array, because the device below is added only where it could be made.
    // Elsewhere mknod fails and that case is left out.
    std::vector<std::pair<std::string, std::string>> targets = {
        {Path("fifo.wav"), "is a FIFO"},
        {Path("folder.wav"), "is a directory"},
        {Path("link-to-fifo.wav"), "is a FIFO"},
        {Path("socket.wav"), "is a socket"},
    };
    // A null device of our own where the system lets us make one (as root): the tool must not
    // replace it as it would have replaced /dev/null.
    if (::mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        targets.push_back({Path("null"), "is a character device"});
    for (const auto& [target, what] : targets)
    {
        for (const std::string command : {"enhance", "harmonic"})
        {
            SCOPED_TRACE(command + " " + target);
            const auto result = Tesmira({command, in, target});
            EXPECT_FALSE(result.timedOut);
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(result.err, "tesmira " + command + ": " + target + " " + what +
                                      ", not a regular file; it is not replaced\n");
        }
    }
    // The word `struct` is needed because `stat` is also the name of a function.
    struct stat info
    {
    };
    // lstat looks at the name itself without following a link, so this shows that the FIFO is
    // still there and no regular file took its place.
    EXPECT_TRUE(::lstat(Path("fifo.wav").c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    EXPECT_TRUE(fs::is_symlink(Path("link-to-fifo.wav")));
    EXPECT_TRUE(fs::is_directory(Path("folder.wav")));
    // An output moved onto a folder could also land inside it, so the folder has to be empty as
    // well.
    EXPECT_TRUE(fs::is_empty(Path("folder.wav")));
    if (fs::exists(Path("null")))
    {
        EXPECT_TRUE(::lstat(Path("null").c_str(), &info) == 0 && S_ISCHR(info.st_mode));
    }
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BadInputTest, EnhanceOutputGetsTheModeOfANewFileAndReplacesALinkNotItsTarget)
{
    const std::string in = Wave("in.wav");
    const std::string victim = Path("victim.txt");
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, Path("out.wav"));
    // The tool inherits this mask, under which a new file of mode 0666 becomes 0640. A temporary
    // that kept a private mode such as 0600 would be noticed. The old mask is put back right after
    // the run, so that files made later are not affected.
    const mode_t previous = ::umask(027);
    const auto result = Tesmira({"enhance", in, Path("out.wav")});
    ::umask(previous);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(Text(victim), "precious");
    struct stat info
    {
    };
    // With lstat a link left in place would show as a link and fail the next check; stat would
    // report its target instead.
    ASSERT_EQ(::lstat(Path("out.wav").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // The mask 07777 removes the file type and keeps the permission bits together with the set-id
    // and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BadInputTest, FailedWriteLeavesTheTargetAndNoTemporary)
{
    const std::string in = Wave("in.wav");
    const std::string out = Path("out.wav");
    std::ofstream(out) << "an earlier file";
    // A file size limit the tool inherits: its writes fail after 10 000 bytes.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Writing past the limit raises SIGXFSZ, which ends a process by default. An ignored signal
    // stays ignored across fork and exec, so in the tool the write returns an error that it can
    // report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays, so the old value can be restored without
    // special rights. The input holds 32000 bytes of data, so an output of that length hits the
    // limit partway.
    const rlimit limit{10000, previous.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto result = Tesmira({"enhance", in, out});
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // Limit and handler belong to the test process too, so both are restored before anything else
    // is checked.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("writing " + out + " failed"), std::string::npos) << result.err;
    EXPECT_EQ(Text(out), "an earlier file");
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BadInputTest, InterruptedEnhanceTakesItsTemporaryAlong)
{
    // An hour of silence (a sparse file): long enough to be stopped in the middle.
    const std::uint32_t dataBytes = 16000u * 2u * 3600u;
    const std::string in = Path("long.wav");
    // The header promises the full hour while its data chunk is empty; the resize that follows
    // supplies the 115200000 bytes as zeros.
    test::WriteBytes(in, test::RiffWave({test::Chunk("fmt ", test::FormatBody(1, 1, 16000, 32000, 2, 16)),
                                         test::ChunkWithSize("data", dataBytes, {})}));
    fs::resize_file(in, 44 + dataBytes);
    const std::string out = Path("out.wav");
    std::ofstream(out) << "an earlier file";
    // Both signals run against the same target. The second round relies on the first having left
    // the earlier file in place.
    for (const int signalNumber : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(signalNumber);
        const pid_t child = ::fork();
        if (child == 0)
        {
            // The child prints nothing into the test's output. The alarm set next survives exec,
            // so a tool that ignores the signal is still ended and the waitpid below returns.
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
            ::alarm(kTimeLimitSeconds);
            ::execl(TESMIRA_TOOL_PATH, TESMIRA_TOOL_PATH, "enhance", in.c_str(), out.c_str(), nullptr);
            ::_exit(127);
        }
        ASSERT_GT(child, 0);
        // Stopped once the work is under way: the temporary holds more than the header.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeLimitSeconds);
        bool working = false;
        // Polls every 5 ms until a temporary has grown or the time limit is over. A signal sent
        // before that could arrive when there is nothing to clean up yet.
        while (!working && std::chrono::steady_clock::now() < deadline)
        {
            for (const std::string& name : Leftovers())
            {
                std::error_code error;
                working = working || fs::file_size(Dir() / name, error) > 46;
            }
            if (!working)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // An expectation and not an assertion, so that after a failure the child is still
        // signalled and waited for.
        EXPECT_TRUE(working);
        ::kill(child, signalNumber);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // After cleaning up, the tool must end by the signal itself and not with an exit status,
        // so that its caller can see that it was interrupted.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_EQ(Text(out), "an earlier file");
    }
}

} // namespace
} // namespace tesmira::cli
