// "--help" and "--version" of the window program: which words ask for them, and the built program
// answering on standard output without a display, without touching the settings.

#include "app/InfoOptions.h"

#include "RunProgram.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tesmira::app
{
namespace
{

struct InfoCase
{
    std::vector<std::string> args;
    InfoRequest asked;
};

class InfoAskedTest : public ::testing::TestWithParam<InfoCase>
{
};

TEST_P(InfoAskedTest, FindsTheFirstHelpOrVersionWord)
{
    // A plain lookup: the words go in as they would follow the program name, and the result is
    // compared with the one request expected.
    EXPECT_EQ(InfoAsked(GetParam().args), GetParam().asked);
}

// The search goes left to right and ends at the first hit, so "--version" before "--help" gives
// Version. A word after a bare "--audio" is consumed as its value, which is why "--audio --help"
// asks for nothing, while "--audio=virtual:demo" carries its own value and leaves "-h" to be
// found. "--" ends the options, and "-help" matches neither spelling.
INSTANTIATE_TEST_SUITE_P(
    Table, InfoAskedTest,
    ::testing::Values(InfoCase{{}, InfoRequest::None}, InfoCase{{"/D"}, InfoRequest::None},
                      InfoCase{{"--help"}, InfoRequest::Help}, InfoCase{{"-h"}, InfoRequest::Help},
                      InfoCase{{"--version"}, InfoRequest::Version},
                      InfoCase{{"--audio", "virtual:demo", "--version", "--help"}, InfoRequest::Version},
                      InfoCase{{"/D", "--help"}, InfoRequest::Help},
                      InfoCase{{"--audio", "--help"}, InfoRequest::None}, // a value, however odd
                      InfoCase{{"--audio=virtual:demo", "-h"}, InfoRequest::Help},
                      InfoCase{{"--", "--help"}, InfoRequest::None}, InfoCase{{"-help"}, InfoRequest::None}));

struct ProgramCase
{
    const char* option;
    const char* expected; // the start of what the program prints
};

class InfoProgramTest : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P(InfoProgramTest, AnswersOnStandardOutputWithoutADisplay)
{
    test::TestSandbox sandbox;
    // The variables are blanked before the program is launched, because a child process receives
    // its environment at launch.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        sandbox.SetEnv(variable, "");
    const test::ProgramResult result = test::RunProgram({TESMIRA_RECORDING_PATH, GetParam().option}, 30);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Searching backwards from position 0 can match at position 0 alone, so this is a prefix test.
    // The help text may run on after the expected start.
    EXPECT_EQ(result.out.rfind(GetParam().expected, 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
    // The check looks for the folder itself, so even an empty settings folder created on the way
    // to the answer would fail it.
    EXPECT_FALSE(std::filesystem::exists(sandbox.ConfigHome() / "Olvek")) << "no settings written";
}

INSTANTIATE_TEST_SUITE_P(Options, InfoProgramTest,
                         ::testing::Values(ProgramCase{"--help", "usage: tesmira-recording "},
                                           ProgramCase{"-h", "usage: tesmira-recording "},
                                           ProgramCase{"--version",
                                                       "tesmira-recording " TESMIRA_VERSION_TEXT "\n"}));

TEST(InfoTexts, HelpNamesEveryOptionAndTheVersionIsOneLine)
{
    const std::string help = HelpText();
    // The list mixes option spellings with a sample value and an environment variable, each looked
    // for as plain text anywhere in the help.
    for (const char* option : {"--audio VALUE", "-h, --help", "--version", "virtual:demo", "TESMIRA_AUDIO"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_EQ(help.back(), '\n');
    // Full equality here, unlike the prefix test on the program's output: extra text or a second
    // newline would fail.
    EXPECT_EQ(VersionText(), std::string("tesmira-recording ") + TESMIRA_VERSION_TEXT + "\n");
}

} // namespace
} // namespace tesmira::app
