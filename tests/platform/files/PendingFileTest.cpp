#include "platform/files/PendingFile.h"
#include "platform/files/PendingFolders.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tesmira::platform
{
namespace
{
namespace fs = std::filesystem;

std::string Text(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteThrough(const std::string& path, const std::string& text)
{
    // Neither O_CREAT nor O_TRUNC is given: the path must already lead to a file, so a temporary
    // that was not created shows up as a failed open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

// Names handed out in turn, as if the random letters had been guessed.
PendingFile::UniquePart Names(std::vector<std::string> names)
{
    // The counter is shared so that copies of the returned callable go on with one sequence
    // instead of each starting over. Past the end the last name repeats: {"x"} gives x, x, x. The
    // list must hold at least one name.
    auto next = std::make_shared<std::size_t>(0);
    return [names, next] { return names[std::min((*next)++, names.size() - 1)]; };
}

class PendingFileTest : public ::testing::Test
{
protected:
    PendingFileTest() { fs::create_directory(Root()); }
    fs::path Root() const { return m_sandbox.Root() / "files"; }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Root()))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order. It does list hidden names, so a temporary left
        // behind is seen here.
        std::sort(names.begin(), names.end());
        return names;
    }
    test::TestSandbox m_sandbox;
};

TEST_F(PendingFileTest, PlantedLinkAtTheTemporaryNameIsNeverFollowed)
{
    const fs::path victim = Root() / "victim.txt";
    std::ofstream(victim) << "precious";
    const fs::path target = Root() / "out.wav";
    // The first name tried is taken by a link to another file, the second by a link to nowhere.
    fs::create_symlink(victim, Root() / ".out.wav.partial-first");
    // An existence check that follows links finds nothing at this name, while creating a file
    // through the link would make "made-by-the-link".
    fs::create_symlink(Root() / "made-by-the-link", Root() / ".out.wav.partial-second");
    {
        PendingFile pending(target.string(), Names({"first", "second", "third"}));
        ASSERT_TRUE(pending.Created());
        EXPECT_EQ(pending.Path(), (Root() / ".out.wav.partial-third").string());
        WriteThrough(pending.OpenPath(), "result");
        std::error_code error;
        ASSERT_TRUE(pending.Commit(error)) << error.message();
    }
    EXPECT_EQ(Text(victim), "precious");
    EXPECT_FALSE(fs::exists(Root() / "made-by-the-link"));
    EXPECT_EQ(Text(target), "result");
    // symlink_status does not follow links, so a link put at the target's name would fail here
    // even if it led to the right text.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
}

TEST_F(PendingFileTest, GetsTheModeOfANewFileAndLeavesNothingWhenNotCommitted)
{
    const mode_t previous = ::umask(027);
    {
        PendingFile pending((Root() / "out.wav").string());
        ::umask(previous);
        ASSERT_TRUE(pending.Created());
        struct stat info
        {
        };
        ASSERT_EQ(::stat(pending.Path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // Two temporaries for one target never share a name.
        PendingFile other((Root() / "out.wav").string());
        ASSERT_TRUE(other.Created());
        EXPECT_NE(other.Path(), pending.Path());
    }
    EXPECT_TRUE(Entries().empty());
}

TEST_F(PendingFileTest, WritesGoToTheFileCreatedEvenWhenItsNameIsTakenOver)
{
    const fs::path victim = Root() / "victim.txt";
    std::ofstream(victim) << "precious";
    const fs::path target = Root() / "out.wav";
    std::ofstream(target) << "earlier";
    {
        PendingFile pending(target.string(), Names({"x"}));
        ASSERT_TRUE(pending.Created());
        // Someone swaps a link to another file in for the temporary.
        fs::remove(pending.Path());
        fs::create_symlink(victim, pending.Path());
        // The name now belongs to the link, and the plain open in WriteThrough would follow it
        // into victim.txt. OpenPath() has to lead to the file made at construction whatever its
        // name has become.
        WriteThrough(pending.OpenPath(), "result");
        std::error_code error;
        // Moving whatever now holds the name into place would turn out.wav into a link to
        // victim.txt, so the commit has to refuse and say why.
        EXPECT_FALSE(pending.Commit(error));
        EXPECT_TRUE(error);
    }
    EXPECT_EQ(Text(victim), "precious");
    EXPECT_EQ(Text(target), "earlier");
    // The swapped-in link is not ours to remove.
    EXPECT_TRUE(fs::is_symlink(Root() / ".out.wav.partial-x"));
}

TEST_F(PendingFileTest, AReplacedFileSurvivesAWriteThatFailsHalfWay)
{
    const fs::path target = Root() / "take.wav";
    std::ofstream(target) << "the earlier recording";
    {
        PendingFile pending(target.string());
        ASSERT_TRUE(pending.Created());
        WriteThrough(pending.OpenPath(), "half of the new");
        // The writer fails here (a full disk, a cancel) and never commits.
    }
    EXPECT_EQ(Text(target), "the earlier recording");
    // The single entry shows that the half-written temporary went with its object.
    EXPECT_EQ(Entries(), std::vector<std::string>{"take.wav"});
}

// Sets a file's modification time `seconds` into the past.
void Age(const fs::path& path, int seconds)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

TEST_F(PendingFileTest, AtStartOnlyOurStaleTemporariesAreRemoved)
{
    const fs::path victim = Root() / "victim.wav";
    std::ofstream(victim) << "precious";
    fs::create_directory(Root() / "below");
    struct Case
    {
        const char* name;
        const char* kind; // "file", "fresh", "folder", "link", "stranger's"
        bool removed;
    };
    const std::vector<Case> cases = {
        {".take.wav.partial-AbCdEf123456", "file", true}, // a crash's leftover
        {".x.partial-000000000000", "file", true},
        {".take.wav.partial-AbCdEf654321", "fresh", false}, // may be written by a process right now
        {"take.wav.partial-AbCdEf123456", "file", false},   // not hidden: not a name we make
        {".take.wav.partial-short", "file", false},
        {".take.wav.partial-AbCdEf12345!", "file", false},
        {".partial-AbCdEf123456", "file", false}, // no target's name
        {".take.wav.partial-AbCdEf1234567", "file", false},
        {".dir.wav.partial-AbCdEf123456", "folder", false},
        {".link.wav.partial-AbCdEf123456", "link", false},
        {".theirs.wav.partial-AbCdEf123456", "stranger's", false},
    };
    for (const Case& c : cases)
    {
        const fs::path path = Root() / c.name;
        const std::string kind = c.kind;
        if (kind == "folder")
            fs::create_directory(path);
        else if (kind == "link")
            fs::create_symlink(victim, path);
        else
            std::ofstream(path) << "left over";
        if (kind == "stranger's" && (::geteuid() != 0 || ::chown(path.c_str(), 4321, 4321) != 0))
            fs::remove(path); // only root can give a file away; without it the row says nothing
        if (kind != "fresh" && kind != "link" && fs::exists(path))
            Age(path, 3600);
    }
    // A temporary of a live PendingFile, however old, and a leftover in a folder below.
    PendingFile live((Root() / "live.wav").string());
    ASSERT_TRUE(live.Created());
    Age(live.Path(), 3600);
    const fs::path deeper = Root() / "below" / ".take.wav.partial-AbCdEf123456";
    std::ofstream(deeper) << "left over";
    Age(deeper, 3600);

    EXPECT_EQ(RemoveStalePendingFiles(Root().string()), 2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (std::string(c.kind) == "stranger's" && !fs::exists(fs::symlink_status(Root() / c.name)))
            continue;
        EXPECT_EQ(fs::exists(fs::symlink_status(Root() / c.name)), !c.removed);
    }
    EXPECT_TRUE(fs::exists(live.Path()));
    EXPECT_TRUE(fs::exists(deeper));
    EXPECT_EQ(Text(victim), "precious");
    std::error_code error;
    EXPECT_TRUE(live.Commit(error)) << error.message();
    EXPECT_EQ(RemoveStalePendingFiles((Root() / "no such folder").string()), 0);
}

TEST_F(PendingFileTest, FolderThatCannotTakeTheTemporaryIsReported)
{
    PendingFile pending((Root() / "no such folder" / "out.wav").string());
    EXPECT_FALSE(pending.Created());
    // Error() gives the errno value of the failed creation, and Commit may still be called on such
    // an object: it fails and leaves no file.
    EXPECT_EQ(pending.Error(), ENOENT);
    std::error_code error;
    EXPECT_FALSE(pending.Commit(error));
}

// A target's name of up to 255 bytes, the most a file system takes: the temporary keeps the name's
// start only, never cut inside a character, so it can be made and the save goes through.
TEST_F(PendingFileTest, ATargetOf255BytesHasATemporaryAndIsWritten)
{
    std::string accented;
    while (accented.size() + 2 <= 250)
        accented += "\xC3\xA9"; // é
    for (const std::string& name : {std::string(251, 'n') + ".wav", accented + "x.wav"})
    {
        SCOPED_TRACE(name.size());
        ASSERT_LE(name.size(), 255u);
        const fs::path target = Root() / name;
        PendingFile pending(target.string());
        ASSERT_TRUE(pending.Created()) << std::strerror(pending.Error());
        const std::string temporary = fs::path(pending.Path()).filename().string();
        EXPECT_LE(temporary.size(), 1u + 64u + 21u);
        EXPECT_TRUE(IsPendingFileName(temporary)) << temporary;
        // Whole characters only: the kept start ends where a character of the name ends.
        const std::string kept = temporary.substr(1, temporary.rfind(".partial-") - 1);
        ASSERT_EQ(name.rfind(kept, 0), 0u);
        EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xC0, 0x80u) << "cut inside a character";
        WriteThrough(pending.Path(), "sound");
        std::error_code error;
        ASSERT_TRUE(pending.Commit(error)) << error.message();
        EXPECT_EQ(Text(target), "sound");
        fs::remove(target);
    }
}

// A temporary made anywhere records its folder; a process killed before it could remove its
// temporary leaves it there, and the next start finds and removes it, then forgets the folder.
TEST_F(PendingFileTest, TheTemporaryOfAKilledProcessIsFoundByItsFolderInTheRecord)
{
    const fs::path elsewhere = m_sandbox.Root() / "stick" / "talks";
    fs::create_directories(elsewhere);
    const fs::path busy = m_sandbox.Root() / "busy";
    fs::create_directories(busy);
    const pid_t child = ::fork();
    if (child == 0)
    {
        PendingFile pending((elsewhere / "meeting.wav").string());
        ::_exit(pending.Created() ? 0 : 1); // no destructor: as a kill -9 would leave it
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(elsewhere))
        left.push_back(entry.path());
    ASSERT_EQ(left.size(), 1u);
    const std::vector<std::string> recorded = RecordedPendingFolders();
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), elsewhere.string()), recorded.end());
    PendingFile live((busy / "now.wav").string());
    ASSERT_TRUE(live.Created());
    Age(live.Path(), 3600);

    // Written to within the last minute it may still be some process's: it stays, and so does its folder.
    EXPECT_EQ(RemoveRecordedStalePendingFiles(), 0);
    EXPECT_TRUE(fs::exists(left.front()));
    Age(left.front(), 3600);
    EXPECT_EQ(RemoveRecordedStalePendingFiles(), 1);
    EXPECT_FALSE(fs::exists(left.front()));
    // The emptied folder is forgotten; the folder of a temporary still being written is kept.
    EXPECT_EQ(RecordedPendingFolders(), std::vector<std::string>{busy.string()});
    EXPECT_TRUE(fs::exists(live.Path()));
}

} // namespace
} // namespace tesmira::platform
