/*
 * Splits a command's arguments into words, marking those that can no longer be options.
 */
#include "CommandWords.h"

namespace tesmira::cli
{

std::vector<CommandWord> ReadCommandWords(const std::vector<std::string>& args)
{
    std::vector<CommandWord> words;
    words.reserve(args.size());
    bool optionsEnded = false;
    for (const std::string& arg : args)
    {
        // Only the first "--" is dropped: `-- a -- b` yields the operands "a", "--" and "b".
        if (!optionsEnded && arg == "--")
        {
            optionsEnded = true;
            continue;
        }
        words.push_back(CommandWord{arg, optionsEnded});
    }
    return words;
}

} // namespace tesmira::cli
