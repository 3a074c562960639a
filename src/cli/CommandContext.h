#pragma once
// What every command of the tesmira tool receives besides its own arguments.

#include <ostream>
#include <string>

namespace tesmira::cli
{

struct CommandContext
{
    // The --audio option as given ("alsa" or "virtual:SCENARIO.json"); empty when it was not given,
    // in which case the wave-device service picks the backend (TESMIRA_AUDIO, else ALSA).
    std::string audio;
    std::ostream& out;
    std::ostream& err;
};

} // namespace tesmira::cli
