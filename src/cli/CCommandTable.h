#pragma once
// The commands of the tesmira tool. Each command lives in its own <Name>Command.cpp and joins the
// table with one line at namespace scope:
//
//     TESMIRA_CLI_COMMAND(info, "FILE.wav", "show the format and length of a WAV file", RunInfoCommand);
//
// The run function gets the context and the arguments after the command name (with --audio taken
// out) and returns an exit status (ExitStatus.h). Returning kExitUsage makes the tool print the
// command's usage line after whatever the command printed. Registration happens during static
// initialisation, so command sources must be compiled into the executable itself (they are:
// src/cli/CMakeLists.txt builds every source of the folder into it).
//
// A command's longer help (`tesmira help NAME`, `tesmira NAME --help`) joins its entry the same way,
// from any source of the tool:
//
//     TESMIRA_CLI_COMMAND_HELP(info, "Shows the format ...\n\narguments:\n  FILE.wav  ...\n");

#include "cli/CommandContext.h"

#include <map>
#include <string>
#include <vector>

namespace tesmira::cli
{

using CommandFunction = int (*)(CommandContext& context, const std::vector<std::string>& args);

struct CommandEntry
{
    std::string name;
    std::string arguments; // shown in the usage line, e.g. "FILE.wav"
    std::string summary;
    CommandFunction run = nullptr;
    // What the command does, then its arguments and options, one per line; ends with a newline.
    // Empty when none was registered.
    std::string help;
};

class CCommandTable
{
public:
    static CCommandTable& Instance();

    // Adds a command; false (and nothing added) when the name is taken.
    [[nodiscard]] bool Add(CommandEntry entry);
    // Gives the command `name` its longer help, whether it joins the table before or after.
    void AddHelp(const std::string& name, std::string help);
    const CommandEntry* Find(const std::string& name) const;
    // Sorted by name.
    const std::vector<CommandEntry>& Entries() const { return m_entries; }

private:
    std::vector<CommandEntry> m_entries;
    // Help registered before its command (the order of static initialisation across sources is open).
    std::map<std::string, std::string> m_pendingHelp;
};

// Used by TESMIRA_CLI_COMMAND: adds the command when the program starts.
struct CCommandRegistration
{
    CCommandRegistration(const char* name, const char* arguments, const char* summary, CommandFunction run);
};

// Used by TESMIRA_CLI_COMMAND_HELP.
struct CCommandHelpRegistration
{
    CCommandHelpRegistration(const char* name, const char* help);
};

} // namespace tesmira::cli

#define TESMIRA_CLI_COMMAND(name, arguments, summary, function)                                              \
    static const ::tesmira::cli::CCommandRegistration tesmiraCommand_##name(#name, arguments, summary,       \
                                                                            function)

#define TESMIRA_CLI_COMMAND_HELP(name, help)                                                                 \
    static const ::tesmira::cli::CCommandHelpRegistration tesmiraCommandHelp_##name(#name, help)
