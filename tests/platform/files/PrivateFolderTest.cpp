/*
 * Checks on the real file system that CreatePrivateFolders makes missing folders with mode 0700,
 * leaves existing ones alone and reports an errno value through its second argument. ModeOf reads
 * the modes back from folders under a TestSandbox root.
 */
#include "platform/files/PrivateFolder.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace tesmira::platform
{
namespace
{
namespace fs = std::filesystem;

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. If stat
// fails, the zeroed struct gives 0, which matches none of the expected modes.
mode_t ModeOf(const fs::path& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Every folder made is 0700 under any umask, even one that takes the owner's own bits; a folder that
// was there keeps its mode; a file inside still gets what the umask gives any new file.
TEST(PrivateFolders, EveryFolderMadeIsTheOwnersAloneWhateverTheUmask)
{
    // Under 0777 a plain mkdir would give 0700 & ~0777 = 0, a folder in which its owner could not
    // make the next one.
    for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}, mode_t{0}, mode_t{0777}})
    {
        SCOPED_TRACE("umask " + std::to_string(mask));
        test::TestSandbox sandbox;
        const fs::path existing = sandbox.Root() / "share";
        fs::create_directories(existing);
        ::chmod(existing.c_str(), 0755);
        const fs::path folder = existing / "Olvek" / "Tesmira Recording Utility" / "WaveFiles";

        // The umask belongs to the whole process, so it is put back before ASSERT_TRUE, which may
        // leave the test.
        const mode_t previous = ::umask(mask);
        int error = -1;
        const bool made = CreatePrivateFolders(folder.string() + "/", error);
        ::umask(previous);
        ASSERT_TRUE(made) << error;
        EXPECT_EQ(error, 0);
        EXPECT_EQ(ModeOf(existing), 0755u) << "a folder that was there is left as it is";
        EXPECT_EQ(ModeOf(existing / "Olvek"), 0700u);
        EXPECT_EQ(ModeOf(existing / "Olvek" / "Tesmira Recording Utility"), 0700u);
        EXPECT_EQ(ModeOf(folder), 0700u);

        // A new file asks for 0666, and 0666 & ~022 is 0644.
        const mode_t fileMask = ::umask(022);
        std::ofstream(folder / "take.wav") << "x";
        ::umask(fileMask);
        EXPECT_EQ(ModeOf(folder / "take.wav"), 0644u) << "files inside follow the umask";
    }
}

TEST(PrivateFolders, AFolderThatExistsIsLeftAsTheUserSetItUp)
{
    test::TestSandbox sandbox;
    const fs::path folder = sandbox.Root() / "WaveFiles";
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0750);
    int error = -1;
    EXPECT_TRUE(CreatePrivateFolders(folder.string(), error));
    EXPECT_EQ(ModeOf(folder), 0750u);
}

TEST(PrivateFolders, APathThroughAFileFailsWithTheReason)
{
    test::TestSandbox sandbox;
    // The file stands first in the middle of the path, then at its end; both give ENOTDIR, not
    // EEXIST.
    const fs::path file = sandbox.Root() / "plain";
    std::ofstream(file) << "x";
    int error = 0;
    EXPECT_FALSE(CreatePrivateFolders((file / "WaveFiles").string(), error));
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_FALSE(CreatePrivateFolders(file.string(), error));
    EXPECT_EQ(error, ENOTDIR);
}

} // namespace
} // namespace tesmira::platform
