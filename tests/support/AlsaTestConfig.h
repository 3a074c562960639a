#pragma once
// The tests' own ALSA configuration (tests/data/alsa/tesmira-test.conf.in), written into a sandbox
// and loaded alone through ALSA_CONFIG_PATH: the machine's and the user's configuration take no
// part. Defines a file-plugin capture PCM ("Tesmira File Mic"), a file-plugin playback PCM
// ("Tesmira File Speaker") and the PCMs of a PulseAudio null sink (see PulseHarness).

#include "TestSandbox.h"

#include <filesystem>
#include <string>

namespace tesmira::test
{

struct AlsaTestSettings
{
    std::filesystem::path captureFile;  // raw samples the file mic delivers
    std::filesystem::path playbackFile; // raw samples the file speaker has played
    std::string pulseServer = "unix:/nonexistent";
    std::string pulseSink = "tesmira_speakerphone";
    std::string pulseDescription = "Olvek SPEAK 410 USB";
};

inline constexpr const char* kFileMicName = "Tesmira File Mic";
inline constexpr const char* kFileSpeakerName = "Tesmira File Speaker";

class AlsaTestConfig
{
public:
    // Writes the configuration into the sandbox and points ALSA_CONFIG_PATH at it for the
    // sandbox's life.
    AlsaTestConfig(TestSandbox& sandbox, const AlsaTestSettings& settings);

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace tesmira::test
