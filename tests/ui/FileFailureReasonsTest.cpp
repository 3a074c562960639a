// The window's messages about files and the converter say why, in plain words: a full disk, a
// read-only folder, a name too long, too many open files.

#include "UiTestSupport.h"
#include "WindowOnFakes.h"

#include "FilePermissions.h"
#include "TestSandbox.h"
#include "conversion/Mp3Converter.h"
#include "platform/RecordingPrompt.h"
#include "settings/CConfiguration.h"
#include "ui/CRecUtilDlg.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tesmira::ui
{
namespace
{
namespace fs = std::filesystem;
using platform::PromptIcon;

class FileFailureReasons : public ::testing::Test, public test::WindowOnFakes
{
public:
    FileFailureReasons() : WindowOnFakes(false)
    {
        fs::create_directories(m_dir);
        m_config.RecordedDir = m_dir.string() + "/";
        m_config.MicrophoneFile = (m_dir / "TesmiraRecorded.wav").string();
        m_config.Save();
        // Eight seconds: more than a small disk or a small file size limit takes, as WAV and as MP3.
        const std::vector<std::uint8_t> tone = test::ToneBytes(8.0);
        test::WriteWav(m_config.MicrophoneFile, 1, 16000, static_cast<std::uint32_t>(tone.size()), tone);
        m_window = std::make_unique<CRecUtilDlg>(&m_config, &m_deviceSelection, nullptr);
        m_window->SetFileChooser(&m_chooser);
        m_window->OnInitDialog();
        m_prompt.Clear();
    }

    // Save as `target`; the one box it showed.
    std::string SaveAs(const fs::path& target)
    {
        m_prompt.Clear();
        m_chooser.answers = {target.string()};
        m_window->OnFileSaveAs();
        EXPECT_EQ(m_prompt.Count(), 1u);
        if (m_prompt.Count() == 0)
            return {};
        EXPECT_EQ(m_prompt.Requests().back().text.find("Saved to file"), std::string::npos);
        return m_prompt.Requests().back().text;
    }

    std::string Source() const { return m_config.MicrophoneFile; }
    std::string NotConverted(const fs::path& target, const std::string& why) const
    {
        return "Could not convert the recording\n" + Source() + "\ninto the mp3 file\n" + target.string() +
               "\n\n" + why;
    }
    // No temporary of a failed save is left beside its target.
    static void ExpectNoTemporaries(const fs::path& folder)
    {
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
    }

    fs::path m_dir = m_sandbox.Root() / "files";
    std::unique_ptr<CRecUtilDlg> m_window;
};

// A disk that fills up during a save. Under tests/support/with_small_disk.sh the target folder is a
// small tmpfs (TESMIRA_SMALL_DISK) and the disk really is full; elsewhere the process may write no
// more than 4 KiB per file, as a full disk would refuse it, and the system says "file too large".
class FullDisk
{
public:
    explicit FullDisk(const fs::path& otherwise)
    {
        const char* small = std::getenv("TESMIRA_SMALL_DISK");
        m_folder = small != nullptr && *small != '\0' ? fs::path(small) : otherwise;
        m_error = small != nullptr && *small != '\0' ? ENOSPC : EFBIG;
        fs::create_directories(m_folder);
    }
    ~FullDisk()
    {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(m_folder, ignored))
            fs::remove_all(entry.path(), ignored);
    }
    const fs::path& Folder() const { return m_folder; }
    const char* Reason() const
    {
        return m_error == ENOSPC ? "no space left on the disk" : "the file is larger than the system allows";
    }

    // Runs `action` with the disk full (or the file size limit set).
    void Run(const std::function<void()>& action) const
    {
        if (m_error == ENOSPC)
        {
            action();
            return;
        }
        rlimit previous{};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        action();
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousSignal);
    }

private:
    fs::path m_folder;
    int m_error = 0;
};

// A WAV and an MP3 saved onto a full disk: the reason in the box, nothing left half-written, and an
// earlier file of that name as it was. The converter ends as if it had written everything (it takes
// a failed write for a finished one); the cut file is never taken for the MP3.
TEST_F(FileFailureReasons, SavesOntoAFullDiskSayWhyAndKeepTheEarlierFile)
{
    const FullDisk disk(m_sandbox.Root() / "full");
    const fs::path wav = disk.Folder() / "meeting.wav";
    const fs::path mp3 = disk.Folder() / "meeting.mp3";
    std::ofstream(wav) << "the earlier meeting";
    std::string wavBox;
    std::string mp3Box;
    disk.Run(
        [&]
        {
            wavBox = SaveAs(wav);
            mp3Box = SaveAs(mp3);
        });
    EXPECT_EQ(wavBox, "Can't write file : \n" + wav.string() + " (" + disk.Reason() + ")");
    EXPECT_EQ(mp3Box, NotConverted(mp3, std::string("The converter could not write the whole file (") +
                                            disk.Reason() + ")."));
    std::ifstream earlier(wav);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "the earlier meeting");
    EXPECT_FALSE(fs::exists(mp3));
    ExpectNoTemporaries(disk.Folder());
}

// A folder the user may not write into, and a name longer than a file system takes.
TEST_F(FileFailureReasons, AReadOnlyFolderAndATooLongNameSayWhy)
{
    const fs::path readOnly = m_sandbox.Root() / "read-only";
    fs::create_directories(readOnly);
    ::chmod(readOnly.c_str(), 0555);
    const std::string longName(300, 'n');
    struct Case
    {
        const char* name;
        fs::path target;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"WAV into a read-only folder", readOnly / "take.wav",
         "Can't create file : \n" + (readOnly / "take.wav").string() + " (permission denied)"},
        {"MP3 into a read-only folder", readOnly / "take.mp3",
         NotConverted(readOnly / "take.mp3",
                      "Cannot create a file in " + readOnly.string() + " (permission denied)")},
        {"WAV with a 300-byte name", m_dir / (longName + ".wav"),
         "Can't create file : \n" + (m_dir / (longName + ".wav")).string() + " (the name is too long)"},
        {"MP3 with a 300-byte name", m_dir / (longName + ".mp3"),
         NotConverted(m_dir / (longName + ".mp3"),
                      "Cannot create a file in " + m_dir.string() + " (the name is too long)")},
    };
    const test::FilePermissionsApply permissions;
    ASSERT_TRUE(permissions.Holding());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SaveAs(c.target), c.expected);
    }
    EXPECT_TRUE(fs::is_empty(readOnly));
    ::chmod(readOnly.c_str(), 0755);
}

// With every descriptor the process may have in use, the converter cannot be started: the box says
// so, not only that the converter was "not found" (it is there).
TEST_F(FileFailureReasons, TooManyOpenFilesIsToldAsTheReasonTheConverterDidNotStart)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime checks whether memory can be read by writing it into a pipe of its own;
    // with every descriptor taken it finds none either and reports a sound object as broken.
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
    const std::string program = conversion::Mp3Converter(m_config.InstallDirectory).ProgramPath();
    ASSERT_TRUE(conversion::Mp3Converter(m_config.InstallDirectory).ProgramExists());
    const fs::path target = m_dir / "take.mp3";
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    rlimit fewer = previous;
    fewer.rlim_cur = std::min<rlim_t>(previous.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &fewer), 0);
    // Every descriptor taken but one: the save's temporary gets it, the converter's pipes find none.
    std::vector<int> taken;
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
         fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        taken.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    ASSERT_FALSE(taken.empty());
    ::close(taken.back());
    taken.pop_back();
    const std::string box = SaveAs(target);
    for (const int fd : taken)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &previous);

    EXPECT_EQ(box, "Failed to start wav to mp3 conversion process " + program +
                       " not found !  (too many open files)");
    EXPECT_FALSE(fs::exists(target));
    ExpectNoTemporaries(m_dir);
}

} // namespace
} // namespace tesmira::ui
