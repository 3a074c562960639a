/*
 * Sorts a command's words into a file name, a device, switches and valued options by looking each
 * "--" name up in the caller's sets. Operands and words without a leading "--" count as file
 * names. The tests for one file and for --device follow the loop, so a bad option is reported
 * first, and `options` may be partly filled when the result is false.
 */
#include "TransportOptions.h"

#include "cli/CommandWords.h"

namespace tesmira::cli
{

bool ParseTransportOptions(const std::vector<std::string>& args, const std::set<std::string>& knownSwitches,
                           const std::set<std::string>& knownValues, const std::string& command,
                           TransportOptions& options, std::ostream& err)
{
    std::set<std::string> valued = knownValues;
    // Both commands need it, so callers do not list it.
    valued.insert("--device");
    std::vector<std::string> files;
    bool haveDevice = false;
    const std::vector<CommandWord> words = ReadCommandWords(args);
    for (std::size_t i = 0; i < words.size(); ++i)
    {
        const std::string& word = words[i].text;
        if (words[i].operand || word.size() < 2 || word.compare(0, 2, "--") != 0)
        {
            files.push_back(word);
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        // A name may be in both sets: record's "--far-end" is a switch, but "--far-end=X" fails
        // this test and is read as a valued option.
        if (knownSwitches.count(name) != 0 && equals == std::string::npos)
        {
            options.switches.insert(name);
            continue;
        }
        if (valued.count(name) == 0)
        {
            err << "tesmira " << command << ": unknown option '" << word << "'\n";
            return false;
        }
        std::string value;
        if (equals != std::string::npos)
            value = word.substr(equals + 1);
        else if (i + 1 < words.size() && !words[i + 1].operand)
            value = words[++i].text;
        else
        {
            err << "tesmira " << command << ": " << name << " needs a value\n";
            return false;
        }
        if (name == "--device")
        {
            options.device = value;
            haveDevice = true;
        }
        else
        {
            // A repeated option keeps its last value.
            options.values[name] = value;
        }
    }
    if (files.size() != 1)
    {
        err << "tesmira " << command << ": expected one WAV file name\n";
        return false;
    }
    if (!haveDevice)
    {
        err << "tesmira " << command << ": --device NAME is required\n";
        return false;
    }
    options.file = files[0];
    return true;
}

} // namespace tesmira::cli
