/*
 * Takes the program's start-up arguments apart in two passes. SplitArguments pulls out the audio
 * option, collects file names and joins the remaining words into one text; ScanCommandLine
 * searches such a text for switches. Neither reports an error.
 */
#include "CommandLine.h"

#include <cctype>

namespace tesmira::app
{

CommandLineSwitches ScanCommandLine(std::string_view text)
{
    CommandLineSwitches switches;
    std::size_t slash = text.find('/');
    while (slash != std::string_view::npos)
    {
        // A slash that ends the text yields '\0', which stops the scan like an unknown letter.
        const char letter = slash + 1 < text.size()
                                ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[slash + 1])))
                                : '\0';
        if (letter == 'D')
            switches.deviceSelection = true;
        else if (letter != 'C' && letter != 'P')
            break;
        slash = text.find('/', slash + 1);
    }
    return switches;
}

namespace
{

// "/C", "/d", "/P/D": switches only, no file.
bool IsSwitchRun(const std::string& argument)
{
    // Pairs of slash and letter need an even length, which also keeps argument[i + 1] in range.
    // "/tmp" passes here but fails at 'm', so it counts as a file.
    if (argument.empty() || argument.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < argument.size(); i += 2)
        if (argument[i] != '/' || std::isalpha(static_cast<unsigned char>(argument[i + 1])) == 0)
            return false;
    return true;
}

} // namespace

ProgramArguments SplitArguments(const std::vector<std::string>& arguments)
{
    ProgramArguments split;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (!onlyFiles)
        {
            // A final "--audio" without a value falls through into commandLine; its dash keeps it
            // out of files.
            if (argument == "--audio" && i + 1 < arguments.size())
            {
                split.audioOption = arguments[++i];
                continue;
            }
            if (argument.rfind("--audio=", 0) == 0)
            {
                split.audioOption = argument.substr(8);
                continue;
            }
        }
        if (!split.commandLine.empty())
            split.commandLine += ' ';
        split.commandLine += argument;
        if (onlyFiles)
            split.files.push_back(argument);
        else if (argument == "--")
            onlyFiles = true;
        else if (!argument.empty() && argument[0] != '-' && !IsSwitchRun(argument))
            split.files.push_back(argument);
    }
    return split;
}

} // namespace tesmira::app
