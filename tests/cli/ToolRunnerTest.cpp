// The command line's parsing, in-process: a recording command shows what a command receives.

#include "cli/CCommandTable.h"
#include "cli/ExitStatus.h"
#include "cli/ToolRunner.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tesmira::cli
{
namespace
{

struct Received
{
    int calls = 0;
    std::string audio;
    std::vector<std::string> args;
};
Received g_received;
int g_result = kExitSuccess;

int RecordCall(CommandContext& context, const std::vector<std::string>& args)
{
    ++g_received.calls;
    g_received.audio = context.audio;
    g_received.args = args;
    context.out << "ran\n";
    return g_result;
}

TESMIRA_CLI_COMMAND(probe, "[WORDS...]", "records what it receives", RecordCall);

struct ParseCase
{
    std::vector<std::string> args;
    int status;
    std::string audio;
    std::vector<std::string> commandArgs;
};

TEST(ToolRunner, HandsCommandsTheirArgumentsAndTheAudioOption)
{
    const ParseCase cases[] = {
        {{"probe"}, kExitSuccess, "", {}},
        {{"probe", "a", "b"}, kExitSuccess, "", {"a", "b"}},
        {{"--audio", "alsa", "probe", "x"}, kExitSuccess, "alsa", {"x"}},
        {{"--audio", "pulse", "probe"}, kExitSuccess, "pulse", {}},
        {{"probe", "x", "--audio", "virtual:/tmp/s.json"}, kExitSuccess, "virtual:/tmp/s.json", {"x"}},
        {{"--audio=virtual:demo.json", "probe"}, kExitSuccess, "virtual:demo.json", {}},
        {{"probe", "--", "--audio", "alsa", "-v"}, kExitSuccess, "", {"--audio", "alsa", "-v"}},
        {{"probe", "-v", "--level=3"}, kExitSuccess, "", {"-v", "--level=3"}},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0]);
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
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"nosuchcommand"},
        {"--verbose", "probe"},
        {"--audio"},
        {"probe", "--audio"},
        {"--audio", "oss", "probe"},
        {"--audio", "virtual:", "probe"},
        {"--audio="},
    };
    for (const auto& args : cases)
    {
        g_received = {};
        std::ostringstream out, err;
        EXPECT_EQ(RunTool(args, out, err), kExitUsage);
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
        EXPECT_EQ(err.str().find("usage: tesmira probe [WORDS...]") != std::string::npos, result == kExitUsage);
    }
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

TEST(ToolRunner, CommandNamesAreUnique)
{
    EXPECT_FALSE(CCommandTable::Instance().Add(CommandEntry{"probe", "", "again", RecordCall}));
    EXPECT_FALSE(CCommandTable::Instance().Add(CommandEntry{"", "", "nameless", RecordCall}));
}

} // namespace
} // namespace tesmira::cli
