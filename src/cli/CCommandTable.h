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

#include "cli/CommandContext.h"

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
};

class CCommandTable
{
public:
    static CCommandTable& Instance();

    // Adds a command; false (and nothing added) when the name is taken.
    bool Add(CommandEntry entry);
    const CommandEntry* Find(const std::string& name) const;
    // Sorted by name.
    const std::vector<CommandEntry>& Entries() const { return m_entries; }

private:
    std::vector<CommandEntry> m_entries;
};

// Used by TESMIRA_CLI_COMMAND: adds the command when the program starts.
struct CCommandRegistration
{
    CCommandRegistration(const char* name, const char* arguments, const char* summary, CommandFunction run);
};

} // namespace tesmira::cli

#define TESMIRA_CLI_COMMAND(name, arguments, summary, function)                                              \
    static const ::tesmira::cli::CCommandRegistration tesmiraCommand_##name(#name, arguments, summary, function)
