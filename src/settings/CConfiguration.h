#pragma once
// Every persistent setting of the program, in one record. There is one instance, owned by the
// application object; everybody else holds a pointer to it, changes fields in place and calls Save.

#include <cstdint>
#include <string>

namespace tesmira::settings
{

// The settings key of the current user.
inline constexpr const char* kSettingsKey = "Software\\Olvek\\TesmiraRecording";

class CConfiguration
{
public:
    CConfiguration();
    virtual ~CConfiguration();

    void SetDefaults();
    bool Load();
    void Save();
    std::uint32_t ReadMicrophoneVolume();
    std::uint32_t ReadSpeakersVolume();

    std::uint32_t MicrophoneVolume = 65535;
    std::uint32_t SpeakersVolume = 65535;
    bool Loaded = false;
    std::uint32_t ApplyAGC = 0;
    std::uint32_t ApplyNR = 0;
    std::uint32_t ApplyAlgsAtRecordingTime = 1;
    std::uint32_t LoopPlayback = 0;
    std::string MicrophoneFile;
    std::string SpeakerFile;
    std::string PlaybackWavFile;
    std::string PlaybackDir;
    std::string RecordedDir;
    std::string InstallDirectory;
    std::string RecordingDevice;
    std::string PlaybackDevice;
};

} // namespace tesmira::settings
