#include "app/CRecUtilApp.h"
#include "app/CommandLine.h"
#include "TestSandbox.h"
#include "settings/CConfiguration.h"
#include "settings/DefaultPaths.h"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(ScanCommandLine(GetParam().text).deviceSelection, GetParam().deviceSelection) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineScan,
    ::testing::Values(CommandLineCase{"", false}, CommandLineCase{"/D", true}, CommandLineCase{"/d", true},
                      CommandLineCase{"/P/D", true}, CommandLineCase{"/c /p", false},
                      CommandLineCase{"/X /D", false}, CommandLineCase{"/P /Q /D", false},
                      CommandLineCase{"text before /C and between /D", true},
                      CommandLineCase{"/C/data/music", true},   // "/data" reads as /D
                      CommandLineCase{"/C/home/d/x", false},    // "/home" ends the scan before "/d"
                      CommandLineCase{"/", false}, CommandLineCase{"/p/", false}));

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

} // namespace
} // namespace tesmira::app
