#pragma once
// Which audio backend the process uses: ALSA, or the virtual devices of a scenario file when asked
// for with `--audio virtual:SCENARIO.json` or TESMIRA_AUDIO=virtual:SCENARIO.json. The command line
// wins over the environment; without either the backend is ALSA. Never chosen silently: a value
// that is not understood, or a scenario that cannot be read, is an error for the caller to show.

#include <string>

namespace tesmira::platform
{

struct AudioBackendChoice
{
    enum class Kind
    {
        Alsa,
        Virtual,
    };
    Kind kind = Kind::Alsa;
    std::string scenarioPath; // Virtual only
};

inline constexpr const char* kAudioEnvironmentVariable = "TESMIRA_AUDIO";

// "alsa" or "virtual:FILE". False with a message otherwise.
bool ParseAudioBackend(const std::string& value, AudioBackendChoice& choice, std::string& error);

// `commandLineValue` is the --audio value, empty when the option was not given; then TESMIRA_AUDIO
// decides when it is set and not empty; otherwise ALSA.
bool ChooseAudioBackend(const std::string& commandLineValue, AudioBackendChoice& choice, std::string& error);

} // namespace tesmira::platform
