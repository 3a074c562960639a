/*
 * Walks from slash to slash and reads only the one letter after each, so "/Dx" counts as "/D".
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
        // A slash at the very end gives '\0', which ends the scan like any unknown letter.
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

} // namespace tesmira::app
