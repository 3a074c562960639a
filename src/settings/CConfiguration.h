#pragma once
// Every persistent setting of the program, in one record. There is one instance, owned by the
// application object; everybody else holds a pointer to it, changes fields in place and calls Save.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesmira::settings
{

// The settings key of the current user.
inline constexpr const char* kSettingsKey = "Software\\Olvek\\TesmiraRecording";

// Why the settings could not be written to the store: its file and the errno.
struct StoreProblem
{
    std::string file;
    int error = 0; // 0: the last Save wrote the store
};

class CConfiguration
{
public:
    CConfiguration();
    virtual ~CConfiguration();

    void SetDefaults();
    // While the store cannot be written (SaveProblem()), the record holds newer settings than the
    // store: Load and the two volume reads then keep what the record holds.
    [[nodiscard]] bool Load();
    void Save();
    std::uint32_t ReadMicrophoneVolume();
    std::uint32_t ReadSpeakersVolume();

    // Why the last Save wrote nothing (a read-only settings folder, a full disk); error 0 when it did.
    const StoreProblem& SaveProblem() const { return m_saveProblem; }
    // Called by the Save that meets a problem after one that did not (or the first), so the user can
    // be told; not when the store is only read for this process.
    void SetSaveProblemCallback(std::function<void()> callback)
    {
        m_saveProblemCallback = std::move(callback);
    }
    // There are settings to record and play with: those of the store, or, while the store cannot be
    // written, those the record holds in memory.
    [[nodiscard]] bool Usable() const { return Loaded || m_saveProblem.error != 0; }

    std::uint32_t MicrophoneVolume = 65535;
    std::uint32_t SpeakersVolume = 65535;
    // Whether the user chose the level (or it was stored before): only a chosen level is stored and
    // set on the device at Record and Play. A level never chosen is the device's own, as the desktop
    // shows it, and the program leaves it alone. Not settings themselves: the stored value's presence.
    bool MicrophoneVolumeChosen = false;
    bool SpeakersVolumeChosen = false;
    bool Loaded = false;
    std::uint32_t ApplyAGC = 0;
    std::uint32_t ApplyNR = 0;
    std::uint32_t ApplyAlgsAtRecordingTime = 1;
    std::uint32_t LoopPlayback = 0;
    // "Record the far end too": a recording mixes what the playback device plays (the other side of
    // a call) into what the recording device hears. Off unless the user turns it on; stored only once
    // it was on (or stored before), so a store that never had it stays as it was.
    std::uint32_t RecordFarEnd = 0;
    bool RecordFarEndStored = false;
    std::string MicrophoneFile;
    std::string SpeakerFile;
    std::string PlaybackWavFile;
    std::string PlaybackDir;
    std::string RecordedDir;
    std::string InstallDirectory;
    std::string RecordingDevice;
    std::string PlaybackDevice;

    // Device names that stand for this run only (the demo speakerphone's), for each direction: the
    // record uses them like any other name, but Save leaves the stored recording or playback device
    // name as it is while it holds one of these. Not settings: never stored, and kept by SetDefaults.
    std::vector<std::string> RunOnlyRecordingDevices;
    std::vector<std::string> RunOnlyPlaybackDevices;

private:
    void NoteSaveProblem(int error);

    StoreProblem m_saveProblem;
    std::function<void()> m_saveProblemCallback;
};

} // namespace tesmira::settings
