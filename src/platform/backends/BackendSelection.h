#pragma once
// Which audio backend the process uses: the sound server (`--audio pulse`), ALSA (`--audio alsa`),
// or the virtual devices of a scenario file (`--audio virtual:SCENARIO.json`); the same values in
// TESMIRA_AUDIO. The command line wins over the environment; without either the choice is automatic:
// the sound server when one answers, ALSA otherwise. The virtual devices are never chosen silently:
// a value that is not understood, or a scenario that cannot be read, is an error for the caller to show.

#include <string>

namespace tesmira::platform
{

struct AudioBackendChoice
{
    enum class Kind
    {
        Automatic, // the sound server when one answers, else ALSA
        Alsa,
        Pulse,
        Virtual,
    };
    Kind kind = Kind::Alsa;
    std::string scenarioPath; // Virtual only
};

inline constexpr const char* kAudioEnvironmentVariable = "TESMIRA_AUDIO";

// "alsa", "pulse" or "virtual:FILE". False with a message otherwise.
[[nodiscard]] bool ParseAudioBackend(const std::string& value, AudioBackendChoice& choice,
                                     std::string& error);

// `commandLineValue` is the --audio value, empty when the option was not given; then TESMIRA_AUDIO
// decides when it is set and not empty; otherwise ALSA.
[[nodiscard]] bool ChooseAudioBackend(const std::string& commandLineValue, AudioBackendChoice& choice,
                                      std::string& error);

} // namespace tesmira::platform
