// The command line's parsing, in-process: a recording command shows what a command receives.

#include "cli/ToolRunner.h"
#include "app/DemoOption.h"
#include "cli/CCommandTable.h"
#include "cli/CommandWords.h"
#include "cli/ExitStatus.h"
#include "cli/TransportOptions.h"
#include "settings/DefaultPaths.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tesmira::cli
{
namespace
{

// Runs the command line's parser inside the test process, against a probe command registered like
// a real one. The probe copies what it is handed into a global record and returns a status that a
// test can set, so tests clear the record before RunTool and compare it afterwards. Both globals
// outlive a test, which is why a changed status has to be put back. Further tests call the command
// table, the word splitter and the transport option parser directly.
struct Received
{
    int calls = 0;
    std::string audio;
    std::vector<std::string> args;
};
// Global because a command is registered as a plain function, which has no place to keep a test's
// state.
Received g_received;
int g_result = kExitSuccess;

// Counting the calls tells a command that ran without arguments from one that never ran. The line
// written to context.out shows that a command's output reaches the stream given to RunTool.
int RecordCall(CommandContext& context, const std::vector<std::string>& args)
{
    ++g_received.calls;
    g_received.audio = context.audio;
    g_received.args = args;
    context.out << "ran\n";
    return g_result;
}

TESMIRA_CLI_COMMAND(probe, "[WORDS...]", "records what it receives", RecordCall);
TESMIRA_CLI_COMMAND_HELP(probe, "Records the words it receives.\n\narguments:\n  WORDS  anything\n");

struct ParseCase
{
    // An empty audio stands for a command line that gives no --audio. The status is compared
    // before the record, so a refused line shows its error text first.
    std::vector<std::string> args;
    int status;
    std::string audio;
    std::vector<std::string> commandArgs;
};

TEST(ToolRunner, HandsCommandsTheirArgumentsAndTheAudioOption)
{
    // In {"--audio", "alsa", "probe", "x"} the tool takes the first two words for itself, finds
    // the command in the third and hands on {"x"}. In {"--", "probe", "--help", "-x.wav"} the
    // separator moves along to the command, so "--help" is an ordinary word there and no help is
    // shown.
    const ParseCase cases[] = {
        {{"probe"}, kExitSuccess, "", {}},
        {{"probe", "a", "b"}, kExitSuccess, "", {"a", "b"}},
        {{"--audio", "alsa", "probe", "x"}, kExitSuccess, "alsa", {"x"}},
        {{"--audio", "pulse", "probe"}, kExitSuccess, "pulse", {}},
        {{"probe", "x", "--audio", "virtual:/tmp/s.json"}, kExitSuccess, "virtual:/tmp/s.json", {"x"}},
        {{"--audio=virtual:demo.json", "probe"}, kExitSuccess, "virtual:demo.json", {}},
        // "--" ends the tool's options and reaches the command, whose own options end there too.
        {{"probe", "--", "--audio", "alsa", "-v"}, kExitSuccess, "", {"--", "--audio", "alsa", "-v"}},
        {{"--", "probe", "--help", "-x.wav"}, kExitSuccess, "", {"--", "--help", "-x.wav"}},
        {{"--audio", "pulse", "--", "probe", "help"}, kExitSuccess, "pulse", {"--", "help"}},
        {{"probe", "a", "--", "--"}, kExitSuccess, "", {"a", "--", "--"}},
        {{"probe", "-v", "--level=3"}, kExitSuccess, "", {"-v", "--level=3"}},
        {{"probe", "-"}, kExitSuccess, "", {"-"}},
        // The demo speakerphone is the scenario beside the program, as in the window.
        {{"--audio", "virtual:demo", "probe"},
         kExitSuccess,
         "virtual:" + app::DemoScenarioPath(settings::InstallFolder()),
         {}},
        {{"probe", "--audio=virtual:demo"},
         kExitSuccess,
         "virtual:" + app::DemoScenarioPath(settings::InstallFolder()),
         {}},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0]);
        // Without the reset the call count would add up from case to case and fail on the second
        // one.
        g_received = {};
        std::ostringstream out, err;
        EXPECT_EQ(RunTool(c.args, out, err), c.status) << err.str();
        EXPECT_EQ(g_received.calls, 1);
        EXPECT_EQ(g_received.audio, c.audio);
        EXPECT_EQ(g_received.args, c.commandArgs);
        EXPECT_EQ(out.str(), "ran\n");
    }
}

TEST(ToolRunner, UsageErrorsNeverRunACommand)
{
    // After a leading "--" the word "--audio" is taken as the command's name, and no such command
    // exists. "virtual:" lacks its path, and "--version" takes no value.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"nosuchcommand"},
        {"--verbose", "probe"},
        {"--audio"},
        {"probe", "--audio"},
        {"--audio", "oss", "probe"},
        {"--audio", "virtual:", "probe"},
        {"--audio="},
        {"--", "--audio", "alsa", "probe"},
        {"help", "nosuchcommand"},
        {"--version=1"},
    };
    for (const auto& args : cases)
    {
        g_received = {};
        std::ostringstream out, err;
        EXPECT_EQ(RunTool(args, out, err), kExitUsage);
        // The command must not have started at all; a refusal after it ran could come too late for
        // a real recording.
        EXPECT_EQ(g_received.calls, 0);
        EXPECT_NE(err.str().find("usage: tesmira"), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
    }
}

TEST(ToolRunner, CommandResultsBecomeTheExitStatus)
{
    for (const int result : {kExitSuccess, kExitFailure, kExitUsage})
    {
        g_result = result;
        std::ostringstream out, err;
        EXPECT_EQ(RunTool({"probe"}, out, err), result);
        // A command's usage error ends with its own usage line.
        EXPECT_EQ(err.str().find("usage: tesmira probe [WORDS...]") != std::string::npos,
                  result == kExitUsage);
    }
    // Later tests in this process run the probe and expect success.
    g_result = kExitSuccess;
}

TEST(ToolRunner, HelpListsTheCommands)
{
    for (const std::string help : {"-h", "--help", "help"})
    {
        std::ostringstream out, err;
        EXPECT_EQ(RunTool({help}, out, err), kExitSuccess);
        EXPECT_NE(out.str().find("  probe [WORDS...]"), std::string::npos) << out.str();
        EXPECT_NE(out.str().find("records what it receives"), std::string::npos);
    }
}

TEST(ToolRunner, HelpDescribesOneCommandWithoutRunningIt)
{
    // The request is found behind an operand too, as in {"probe", "a.wav", "-h"}, and behind the
    // tool's own --audio.
    const std::vector<std::vector<std::string>> cases = {
        {"help", "probe"},   {"probe", "--help"},      {"probe", "-h"},
        {"--help", "probe"}, {"probe", "a.wav", "-h"}, {"--audio", "alsa", "help", "probe"},
    };
    for (const auto& args : cases)
    {
        SCOPED_TRACE(args[0] + " " + args[1]);
        g_received = {};
        std::ostringstream out, err;
        EXPECT_EQ(RunTool(args, out, err), kExitSuccess);
        EXPECT_EQ(g_received.calls, 0);
        EXPECT_EQ(out.str().rfind("usage: tesmira probe [WORDS...]\n\nRecords the words it receives.\n", 0),
                  0u)
            << out.str();
        EXPECT_NE(out.str().find("  WORDS  anything\n"), std::string::npos);
        // The options of the tool itself are described along with those of the command.
        EXPECT_NE(out.str().find("--audio VALUE"), std::string::npos);
        EXPECT_EQ(err.str(), "");
    }
}

TEST(ToolRunner, VersionIsTheProgramVersion)
{
    std::ostringstream out, err;
    EXPECT_EQ(RunTool({"--version"}, out, err), kExitSuccess);
    EXPECT_EQ(out.str(), std::string("tesmira ") + TESMIRA_VERSION_TEXT + "\n");
    EXPECT_EQ(err.str(), "");
}

TEST(ToolRunner, HelpJoinsItsCommandWhicheverComesFirst)
{
    // Commands and their help register during static initialisation, in an order no one chooses.
    CCommandTable& table = CCommandTable::Instance();
    // No command of this name exists yet, so the table has to keep the text until the entry
    // arrives. The table is shared by the whole process, hence names that no other test uses.
    table.AddHelp("helpfirst", "Help registered first.\n");
    // ASSERT, because the results of Find are dereferenced below.
    ASSERT_TRUE(table.Add(CommandEntry{"helpfirst", "", "help came first", RecordCall, {}}));
    ASSERT_TRUE(table.Add(CommandEntry{"helplater", "", "help comes later", RecordCall, {}}));
    table.AddHelp("helplater", "Help registered later.\n");
    EXPECT_EQ(table.Find("helpfirst")->help, "Help registered first.\n");
    EXPECT_EQ(table.Find("helplater")->help, "Help registered later.\n");
    EXPECT_EQ(table.Find("probe")->help.rfind("Records the words", 0), 0u);
}

TEST(CommandWords, DoubleDashEndsTheOptionsOnce)
{
    // Six words go in and five come out: the first "--" is dropped and marks what follows as
    // operands, so the second one is an operand itself.
    const auto words = ReadCommandWords({"-a", "x", "--", "--", "-b", "--c"});
    // The loop indexes expected by the size of words, so a longer result must stop here.
    ASSERT_EQ(words.size(), 5u);
    const std::pair<std::string, bool> expected[] = {
        {"-a", false}, {"x", false}, {"--", true}, {"-b", true}, {"--c", true}};
    for (std::size_t i = 0; i < words.size(); ++i)
    {
        EXPECT_EQ(words[i].text, expected[i].first) << i;
        EXPECT_EQ(words[i].operand, expected[i].second) << i;
    }
}

TEST(TransportOptions, FileNamesAfterDoubleDashAreNeverOptions)
{
    struct Case
    {
        std::vector<std::string> args;
        bool ok;
        std::string file;
        std::string device;
        bool nr;
    };
    // In {"--", "x.wav", "--device", "Mic"} the last two words are operands, which makes three
    // files and no device. Two files are refused in the same way.
    const Case cases[] = {
        {{"--device", "Mic", "--", "--nr"}, true, "--nr", "Mic", false},
        {{"--nr", "--device=Mic", "--", "-take.wav"}, true, "-take.wav", "Mic", true},
        {{"-take.wav", "--device", "Mic"}, true, "-take.wav", "Mic", false},
        {{"--device", "--", "x.wav"}, false, "", "", false}, // the value may not come after "--"
        {{"--", "x.wav", "--device", "Mic"}, false, "", "", false},
        {{"--device", "Mic", "--", "a.wav", "b.wav"}, false, "", "", false},
        {{"--device", "Mic", "--bogus", "--", "a.wav"}, false, "", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.back());
        TransportOptions options;
        std::ostringstream err;
        // --nr is handed in as an accepted flag and --bogus is not.
        EXPECT_EQ(ParseTransportOptions(c.args, {"--nr"}, {}, "record", options, err), c.ok) << err.str();
        if (!c.ok)
        {
            EXPECT_NE(err.str(), "");
            // After a refusal the contents of options are not looked at.
            continue;
        }
        EXPECT_EQ(options.file, c.file);
        EXPECT_EQ(options.device, c.device);
        EXPECT_EQ(options.Has("--nr"), c.nr);
    }
}

TEST(ToolRunner, CommandNamesAreUnique)
{
    // Both calls must report false: a name already taken is refused, and so is an empty one.
    EXPECT_FALSE(CCommandTable::Instance().Add(CommandEntry{"probe", "", "again", RecordCall, {}}));
    EXPECT_FALSE(CCommandTable::Instance().Add(CommandEntry{"", "", "nameless", RecordCall, {}}));
}

} // namespace
} // namespace tesmira::cli
