#include "app/CommandLine.h"
#include "TestSandbox.h"
#include "app/CRecUtilApp.h"
#include "app/FoldersWrittenTo.h"
#include "platform/files/PendingFile.h"
#include "settings/CConfiguration.h"
#include "settings/DefaultPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace tesmira::app
{
namespace
{

struct CommandLineCase
{
    const char* text;
    bool deviceSelection;
};

class CommandLineScan : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(CommandLineScan, SetsDeviceSelectionOnlyWhenADSwitchIsReached)
{
    EXPECT_EQ(ScanCommandLine(GetParam().text).deviceSelection, GetParam().deviceSelection)
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineScan,
    ::testing::Values(CommandLineCase{"", false}, CommandLineCase{"/D", true}, CommandLineCase{"/d", true},
                      CommandLineCase{"/P/D", true}, CommandLineCase{"/c /p", false},
                      CommandLineCase{"/X /D", false}, CommandLineCase{"/P /Q /D", false},
                      CommandLineCase{"text before /C and between /D", true},
                      CommandLineCase{"/C/data/music", true}, // "/data" reads as /D
                      CommandLineCase{"/C/home/d/x", false},  // "/home" ends the scan before "/d"
                      CommandLineCase{"/", false}, CommandLineCase{"/p/", false}));

struct ArgumentsCase
{
    std::vector<std::string> arguments;
    std::string audioOption;
    std::string commandLine;
    std::vector<std::string> files;
};

class ProgramArgumentsSplit : public ::testing::TestWithParam<ArgumentsCase>
{
};

// Files are opened; switches and options are not files; the switch scan sees what it always saw.
TEST_P(ProgramArgumentsSplit, FilesApartFromSwitchesAndTheAudioOption)
{
    const ProgramArguments split = SplitArguments(GetParam().arguments);
    EXPECT_EQ(split.audioOption, GetParam().audioOption);
    EXPECT_EQ(split.commandLine, GetParam().commandLine);
    EXPECT_EQ(split.files, GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramArgumentsSplit,
    ::testing::Values(ArgumentsCase{{}, "", "", {}},
                      ArgumentsCase{{"meeting.wav"}, "", "meeting.wav", {"meeting.wav"}},
                      ArgumentsCase{{"/D", "/p/C", "/home/u/MEETING.MP3"},
                                    "",
                                    "/D /p/C /home/u/MEETING.MP3",
                                    {"/home/u/MEETING.MP3"}},
                      ArgumentsCase{{"--audio", "virtual:demo", "a.wav"}, "virtual:demo", "a.wav", {"a.wav"}},
                      ArgumentsCase{{"--audio=alsa", "/C"}, "alsa", "/C", {}},
                      ArgumentsCase{{"-x", "--", "-dash.wav", "--audio=x"},
                                    "",
                                    "-x -- -dash.wav --audio=x",
                                    {"-dash.wav", "--audio=x"}},
                      ArgumentsCase{{"/", "/ab", "b"}, "", "/ /ab b", {"/", "/ab", "b"}}));

TEST(CRecUtilAppTest, OwnsALoadedConfigurationAndKeepsDeviceSelectionOn)
{
    test::TestSandbox sandbox;
    CRecUtilApp app;
    EXPECT_TRUE(app.DeviceSelection());
    app.ScanCommandLine("");
    EXPECT_TRUE(app.DeviceSelection());
    app.SetDeviceSelection(false);
    app.ScanCommandLine("/p/D");
    EXPECT_TRUE(app.DeviceSelection());
    // Construction created the store, so the window's reload finds it.
    EXPECT_TRUE(app.Configuration().Load());
    EXPECT_TRUE(app.Configuration().Loaded);
}

// The recordings' folder and the parents the start makes are the user's alone whatever the umask;
// the data home that was there keeps its mode.
TEST(CRecUtilAppTest, TheRecordingsFolderItMakesIsPrivate)
{
    test::TestSandbox sandbox;
    ::chmod(sandbox.DataHome().c_str(), 0755);
    const mode_t previous = ::umask(022);
    CRecUtilApp app;
    ::umask(previous);
    const std::filesystem::path waves = settings::WaveFilesFolder();
    ASSERT_EQ(waves, sandbox.DataHome() / "Olvek" / "Tesmira Recording Utility" / "WaveFiles" / "");
    const auto mode = [](const std::filesystem::path& path)
    {
        struct stat info
        {
        };
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    };
    EXPECT_EQ(mode(waves), 0700u);
    EXPECT_EQ(mode(sandbox.DataHome() / "Olvek" / "Tesmira Recording Utility"), 0700u);
    EXPECT_EQ(mode(sandbox.DataHome() / "Olvek"), 0700u);
    EXPECT_EQ(mode(sandbox.DataHome()), 0755u);
}

// A folder stored by another build or an older installation gives way to the running program's own,
// in the record and in the store (the window reads the store again).
TEST(CRecUtilAppTest, InstallDirectoryIsTheRunningProgramsFolder)
{
    test::TestSandbox sandbox;
    {
        settings::CConfiguration earlier;
        earlier.InstallDirectory = "/home/someone/tesmira/build/src/app/";
        earlier.Save();
    }
    CRecUtilApp app;
    EXPECT_EQ(app.Configuration().InstallDirectory, settings::InstallFolder());
    settings::CConfiguration reloaded;
    EXPECT_EQ(reloaded.InstallDirectory, settings::InstallFolder());
}

// A save that a crash cut short leaves its temporary; the next start clears it from the folders the
// window writes to, and leaves everything else there alone.
TEST(CRecUtilAppTest, AtStartACrashedSavesTemporaryIsRemoved)
{
    test::TestSandbox sandbox;
    namespace fs = std::filesystem;
    const fs::path saves = sandbox.Root() / "saves";
    fs::create_directories(saves);
    {
        settings::CConfiguration earlier;
        earlier.PlaybackWavFile = (saves / "meeting.wav").string();
        earlier.Save();
    }
    const auto leave = [](const fs::path& path)
    {
        std::ofstream(path) << "half a recording";
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    };
    const fs::path recordings(settings::WaveFilesFolder());
    fs::create_directories(recordings);
    const fs::path crashed = recordings / ".TesmiraRecorded.wav.partial-q1W2e3R4t5Y6";
    const fs::path crashedSave = saves / ".meeting.wav.partial-A1b2C3d4E5f6";
    const fs::path others = saves / "meeting.wav.partial-A1b2C3d4E5f6";
    leave(crashed);
    leave(crashedSave);
    leave(others);
    std::ofstream(saves / "meeting.wav") << "the meeting";
    {
        CRecUtilApp app;
        const std::vector<std::string> folders = FoldersWrittenTo(app.Configuration());
        EXPECT_NE(std::find(folders.begin(), folders.end(), saves.string() + "/"), folders.end());
    }
    EXPECT_FALSE(fs::exists(crashed));
    EXPECT_FALSE(fs::exists(crashedSave));
    EXPECT_TRUE(fs::exists(others));
    EXPECT_TRUE(fs::exists(saves / "meeting.wav"));
}

// A Save As killed in a folder the settings never came to name (they are stored after the save)
// left its temporary there: the folder is in the record of temporaries, and the start removes it.
TEST(CRecUtilAppTest, AtStartTheTemporaryOfASaveKilledInAnUnnamedFolderIsRemoved)
{
    test::TestSandbox sandbox;
    namespace fs = std::filesystem;
    const fs::path stick = sandbox.Root() / "stick";
    fs::create_directories(stick);
    const pid_t child = ::fork();
    if (child == 0)
    {
        platform::PendingFile pending((stick / "interview.wav").string());
        ::_exit(pending.Created() ? 0 : 1); // as a kill -9 in the middle of the save leaves it
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(std::distance(fs::directory_iterator(stick), fs::directory_iterator()), 1);
    const fs::path left = fs::directory_iterator(stick)->path();
    fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::hours(1));
    {
        CRecUtilApp app;
        const std::vector<std::string> folders = FoldersWrittenTo(app.Configuration());
        EXPECT_EQ(std::find(folders.begin(), folders.end(), stick.string() + "/"), folders.end())
            << "no setting names the folder";
    }
    EXPECT_FALSE(fs::exists(left));
}

} // namespace
} // namespace tesmira::app
