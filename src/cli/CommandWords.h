#pragma once
// A command's own words as Unix tools read them: a "--" word ends the options and is dropped; every
// word after it is an operand however it starts, so a file named "-take.wav" or "--take.wav" is given
// as `-- -take.wav`. Each command decides which of the other words are its options.

#include <string>
#include <vector>

namespace tesmira::cli
{

struct CommandWord
{
    std::string text;
    bool operand = false; // after "--": never an option
};

std::vector<CommandWord> ReadCommandWords(const std::vector<std::string>& args);

} // namespace tesmira::cli
