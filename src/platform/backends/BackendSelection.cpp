/*
 * Turns the --audio value or the environment variable into an AudioBackendChoice by exact,
 * case-sensitive matching; a scenario path is only cut out here, not opened.
 */
#include "BackendSelection.h"

#include <cstdlib>

namespace tesmira::platform
{
namespace
{
constexpr const char* kVirtualPrefix = "virtual:";
}

bool ParseAudioBackend(const std::string& value, AudioBackendChoice& choice, std::string& error)
{
    if (value == "alsa" || value == "pulse")
    {
        choice = AudioBackendChoice{
            value == "alsa" ? AudioBackendChoice::Kind::Alsa : AudioBackendChoice::Kind::Pulse, {}};
        return true;
    }
    const std::string prefix = kVirtualPrefix;
    // The size test refuses a bare "virtual:"; "virtual:demo.json" passes and leaves "demo.json"
    // after the prefix's 8 characters.
    if (value.compare(0, prefix.size(), prefix) == 0 && value.size() > prefix.size())
    {
        choice = AudioBackendChoice{AudioBackendChoice::Kind::Virtual, value.substr(prefix.size())};
        return true;
    }
    error = "the audio backend must be pulse, alsa or virtual:SCENARIO.json, not '" + value + "'";
    return false;
}

bool ChooseAudioBackend(const std::string& commandLineValue, AudioBackendChoice& choice, std::string& error)
{
    // A bad command line value fails here and does not fall back to the environment.
    if (!commandLineValue.empty())
        return ParseAudioBackend(commandLineValue, choice, error);
    const char* environment = std::getenv(kAudioEnvironmentVariable);
    if (environment != nullptr && *environment != '\0')
    {
        if (ParseAudioBackend(environment, choice, error))
            return true;
        // Names the variable, so the user sees the bad value did not come from the option.
        error = std::string(kAudioEnvironmentVariable) + ": " + error;
        return false;
    }
    choice = AudioBackendChoice{AudioBackendChoice::Kind::Automatic, {}};
    return true;
}

} // namespace tesmira::platform
