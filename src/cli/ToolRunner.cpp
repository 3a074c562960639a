#include "ToolRunner.h"

#include "cli/CCommandTable.h"
#include "cli/ExitStatus.h"
#include "platform/backends/BackendSelection.h"

#include <optional>

namespace tesmira::cli
{

namespace
{
constexpr const char* kAudioOption = "--audio";

void PrintUsage(std::ostream& stream)
{
    stream << "usage: tesmira [--audio pulse|alsa|virtual:SCENARIO.json] COMMAND [ARGUMENTS...]\n\ncommands:\n";
    for (const CommandEntry& entry : CCommandTable::Instance().Entries())
    {
        std::string line = "  " + entry.name + (entry.arguments.empty() ? "" : " " + entry.arguments);
        if (line.size() < 28)
            line.resize(28, ' ');
        else
            line += "  ";
        stream << line << entry.summary << '\n';
    }
}

bool IsHelp(const std::string& word)
{
    return word == "-h" || word == "--help" || word == "help";
}

// Takes --audio VALUE or --audio=VALUE at args[i]; advances i past it. Returns false (with a
// message) when the option is malformed; `taken` says whether args[i] was the option at all.
bool TakeAudioOption(const std::vector<std::string>& args, std::size_t& i, std::string& audio, bool& taken,
                     std::ostream& err)
{
    const std::string& word = args[i];
    taken = false;
    std::optional<std::string> value;
    if (word == kAudioOption)
    {
        taken = true;
        if (i + 1 >= args.size())
        {
            err << "tesmira: --audio needs a value: pulse, alsa or virtual:SCENARIO.json\n";
            return false;
        }
        value = args[++i];
    }
    else if (word.rfind(std::string(kAudioOption) + "=", 0) == 0)
    {
        taken = true;
        value = word.substr(std::string(kAudioOption).size() + 1);
    }
    if (!taken)
        return true;
    ++i;
    if (!IsValidAudioOption(*value))
    {
        err << "tesmira: --audio must be pulse, alsa or virtual:SCENARIO.json, not '" << *value << "'\n";
        return false;
    }
    audio = *value;
    return true;
}
} // namespace

bool IsValidAudioOption(const std::string& value)
{
    platform::AudioBackendChoice choice;
    std::string error;
    return platform::ParseAudioBackend(value, choice, error);
}

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string audio;
    std::optional<std::string> commandName;
    std::vector<std::string> commandArgs;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size();)
    {
        const std::string& word = args[i];
        if (optionsEnded)
        {
            commandArgs.push_back(word);
            ++i;
            continue;
        }
        bool taken = false;
        if (!TakeAudioOption(args, i, audio, taken, err))
        {
            PrintUsage(err);
            return kExitUsage;
        }
        if (taken)
            continue;
        ++i;
        if (word == "--")
        {
            optionsEnded = true;
            continue;
        }
        if (!commandName)
        {
            if (IsHelp(word))
            {
                PrintUsage(out);
                return kExitSuccess;
            }
            if (!word.empty() && word[0] == '-')
            {
                err << "tesmira: unknown option '" << word << "'\n";
                PrintUsage(err);
                return kExitUsage;
            }
            commandName = word;
            continue;
        }
        commandArgs.push_back(word);
    }

    if (!commandName)
    {
        err << "tesmira: no command given\n";
        PrintUsage(err);
        return kExitUsage;
    }
    const CommandEntry* entry = CCommandTable::Instance().Find(*commandName);
    if (entry == nullptr)
    {
        err << "tesmira: unknown command '" << *commandName << "'\n";
        PrintUsage(err);
        return kExitUsage;
    }

    CommandContext context{audio, out, err};
    const int status = entry->run(context, commandArgs);
    if (status == kExitUsage)
        err << "usage: tesmira " << entry->name << (entry->arguments.empty() ? "" : " " + entry->arguments) << '\n';
    out.flush();
    return status;
}

} // namespace tesmira::cli
