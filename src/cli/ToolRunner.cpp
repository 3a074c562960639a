/*
 * Turns the tool's words into one command call: a left-to-right pass takes out the global options,
 * keeps the first remaining word as the command name and collects the rest for the command. No
 * command runs before the pass ends, so a late --audio or --help still counts. The table entry
 * found for the name then supplies the help text or the function to run. Usage errors found here
 * print the whole command list, while a command that returns kExitUsage gets only its own usage
 * line and a pointer to its help.
 */
#include "ToolRunner.h"

#include "app/DemoOption.h"
#include "cli/CCommandTable.h"
#include "cli/ExitStatus.h"
#include "platform/backends/BackendSelection.h"
#include "settings/DefaultPaths.h"

#include <optional>

namespace tesmira::cli
{

namespace
{
constexpr const char* kAudioOption = "--audio";
constexpr const char* kAudioValues = "pulse, alsa, virtual:SCENARIO.json or virtual:demo";

std::string UsageLine(const CommandEntry& entry)
{
    return "usage: tesmira " + entry.name + (entry.arguments.empty() ? "" : " " + entry.arguments) + '\n';
}

void PrintUsage(std::ostream& stream)
{
    stream
        << "usage: tesmira [--audio pulse|alsa|virtual:SCENARIO.json|virtual:demo] COMMAND [ARGUMENTS...]\n"
           "       tesmira help COMMAND\n"
           "       tesmira --version\n\ncommands:\n";
    for (const CommandEntry& entry : CCommandTable::Instance().Entries())
    {
        std::string line = "  " + entry.name + (entry.arguments.empty() ? "" : " " + entry.arguments);
        // Summaries line up at column 28: a 12-character line gets 16 spaces, while one of 28 or
        // more gets two so that it never touches its summary.
        if (line.size() < 28)
            line.resize(28, ' ');
        else
            line += "  ";
        stream << line << entry.summary << '\n';
    }
    stream << "\nRun 'tesmira help COMMAND' for a command's arguments and options.\n";
}

void PrintCommandHelp(const CommandEntry& entry, std::ostream& stream)
{
    stream << UsageLine(entry) << '\n';
    if (entry.help.empty())
        stream << "tesmira " << entry.name << ": " << entry.summary << ".\n";
    else
        stream << entry.help;
    stream << "\noptions of every command:\n"
              "  --audio VALUE       the audio devices: "
           << kAudioValues
           << "\n"
              "  -h, --help          show this help and exit\n"
              "  --                  end the options: every later word is a file name, even one that\n"
              "                      starts with '-'\n";
}

bool IsHelp(const std::string& word)
{
    return word == "-h" || word == "--help";
}

// Takes --audio VALUE or --audio=VALUE at args[i]; advances i past it. Returns false (with a
// message) when the option is malformed; `taken` says whether args[i] was the option at all.
// "virtual:demo" becomes the demo scenario beside the program, as in the window.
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
            err << "tesmira: --audio needs a value: " << kAudioValues << '\n';
            return false;
        }
        // The next word is the value whatever it looks like, even "--". For "--audio alsa" at
        // index 0, i becomes 1 here and 2 at the shared step below.
        value = args[++i];
    }
    else if (word.rfind(std::string(kAudioOption) + "=", 0) == 0)
    {
        taken = true;
        // "--audio" is 7 characters, so the value starts at 8: "--audio=alsa" gives "alsa", and a
        // bare "--audio=" gives an empty value that still goes through the check below.
        value = word.substr(std::string(kAudioOption).size() + 1);
    }
    if (!taken)
        return true;
    ++i;
    if (!IsValidAudioOption(*value))
    {
        err << "tesmira: --audio must be " << kAudioValues << ", not '" << *value << "'\n";
        return false;
    }
    // Reached only with a value that passed the check; a repeated --audio replaces the earlier
    // one.
    audio = app::ExpandAudioOption(*value, settings::InstallFolder());
    return true;
}

int UsageError(std::ostream& err)
{
    PrintUsage(err);
    return kExitUsage;
}
} // namespace

bool IsValidAudioOption(const std::string& value)
{
    // Only the verdict is kept; the parsed choice and the error text are dropped.
    platform::AudioBackendChoice choice;
    std::string error;
    return platform::ParseAudioBackend(value, choice, error);
}

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string audio;
    std::optional<std::string> commandName;
    std::vector<std::string> commandArgs;
    bool optionsEnded = false;       // after "--": every word is an operand
    bool endedBeforeCommand = false; // "--" came before the command name: so does the command's
    bool helpAsked = false;          // "help", -h or --help: describe the command instead of running it

    // The loop header has no step: TakeAudioOption moves i by one or two words itself, the other
    // branches by one.
    for (std::size_t i = 0; i < args.size();)
    {
        const std::string& word = args[i];
        if (optionsEnded)
        {
            if (commandName)
                commandArgs.push_back(word);
            else
                commandName = word;
            ++i;
            continue;
        }
        bool taken = false;
        // Tried before the other options, so --audio is also removed from the words after the
        // command name; only behind "--" does it reach the command.
        if (!TakeAudioOption(args, i, audio, taken, err))
            return UsageError(err);
        if (taken)
            continue;
        ++i;
        if (word == "--")
        {
            optionsEnded = true;
            // The command reads its own words: it needs the "--" to know where its options end.
            if (commandName)
                commandArgs.push_back(word);
            else
                endedBeforeCommand = true;
            continue;
        }
        // The bare word "help" counts only once and before the name: "help help" looks up a
        // command called help, and "play help" passes help on as an argument. The pass goes on
        // because the name may still follow.
        if (IsHelp(word) || (!commandName && !helpAsked && word == "help"))
        {
            helpAsked = true;
            continue;
        }
        if (!commandName)
        {
            // Looked at only before the name; after it, --version goes to the command like any
            // other word.
            if (word == "--version")
            {
                out << "tesmira " << TESMIRA_VERSION_TEXT << '\n';
                return kExitSuccess;
            }
            if (!word.empty() && word[0] == '-')
            {
                err << "tesmira: unknown option '" << word << "'\n";
                return UsageError(err);
            }
            commandName = word;
            continue;
        }
        commandArgs.push_back(word);
    }

    if (!commandName)
    {
        if (helpAsked)
        {
            PrintUsage(out);
            return kExitSuccess;
        }
        err << "tesmira: no command given\n";
        return UsageError(err);
    }
    const CommandEntry* entry = CCommandTable::Instance().Find(*commandName);
    if (entry == nullptr)
    {
        err << "tesmira: unknown command '" << *commandName << "'\n";
        return UsageError(err);
    }
    if (helpAsked)
    {
        PrintCommandHelp(*entry, out);
        return kExitSuccess;
    }
    // For "-- play -x" the command gets "--" and "-x", so it can tell that -x is an operand.
    if (endedBeforeCommand)
        commandArgs.insert(commandArgs.begin(), "--");

    CommandContext context{audio, out, err};
    const int status = entry->run(context, commandArgs);
    if (status == kExitUsage)
        err << UsageLine(*entry) << "Run 'tesmira help " << entry->name
            << "' for its arguments and options.\n";
    out.flush();
    return status;
}

} // namespace tesmira::cli
