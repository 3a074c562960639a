/*
 * Keeps the settings record in step with the user's settings store. Construction sets the
 * defaults, loads the stored values over them and saves the result. Every Save ends in
 * NoteSaveProblem, and its outcome steers the reads: while the error is not 0, Load and the volume
 * reads leave the record alone, so older stored values cannot replace newer ones in memory. The
 * next Save that succeeds opens the way to the store again.
 */
#include "CConfiguration.h"

#include "CRegHelper.h"
#include "DefaultPaths.h"

#include <algorithm>

namespace tesmira::settings
{
namespace
{
bool StoresDeviceName(const std::string& name, const std::vector<std::string>& runOnly)
{
    return !name.empty() && std::find(runOnly.begin(), runOnly.end(), name) == runOnly.end();
}
} // namespace

CConfiguration::CConfiguration()
{
    // Must come before Load, or the defaults would wipe out what was loaded.
    SetDefaults();
    // A first start has no stored settings yet: the defaults stand, and Save stores them.
    (void)Load();
    // No callback can be set this early, so a problem met here shows only in SaveProblem().
    Save();
}

CConfiguration::~CConfiguration() = default;

void CConfiguration::SetDefaults()
{
    const std::string& waveFiles = WaveFilesFolder();
    MicrophoneVolume = 65535;
    SpeakersVolume = 65535;
    // With these off, Save leaves the volumes out, and a default level never looks like one the
    // user chose.
    MicrophoneVolumeChosen = false;
    SpeakersVolumeChosen = false;
    ApplyAGC = 0;
    ApplyNR = 0;
    ApplyAlgsAtRecordingTime = 1;
    LoopPlayback = 0;
    RecordFarEnd = 0;
    MicrophoneFile = waveFiles + "TesmiraRecorded.wav";
    SpeakerFile = MicrophoneFile;
    PlaybackWavFile = waveFiles + "PlayWavTmp.wav";
    PlaybackDir = waveFiles;
    RecordedDir = waveFiles;
    InstallDirectory = InstallFolder();
    RecordingDevice.clear();
    PlaybackDevice.clear();
}

// When the key cannot be opened, the record and Loaded stay as they were. An empty folder value
// stays empty, since a lone "/" would name the root folder.
bool CConfiguration::Load()
{
    // Reports whether an earlier Load succeeded, as nothing is read now.
    if (m_saveProblem.error != 0)
        return Loaded;
    CRegHelper key(kSettingsKey, RegRoot::CurrentUser);
    if (!key.IsOpen())
        return false;

    key.QueryString("Playback Wav File", PlaybackWavFile);
    key.QueryString("Speaker File", SpeakerFile);
    key.QueryString("Playback Dir", PlaybackDir);
    key.QueryString("Recorded Dir", RecordedDir);
    key.QueryString("Microphone File", MicrophoneFile);
    key.QueryString("Install Directory", InstallDirectory);
    key.QueryString("Recording Device", RecordingDevice);
    key.QueryString("Playback Device", PlaybackDevice);
    // Every user of a folder value puts a name right after it: a folder written by hand or by
    // another program without its trailing separator would put "mydirPlayWavTmp.wav" beside it.
    for (std::string* folder : {&PlaybackDir, &RecordedDir, &InstallDirectory})
        if (!folder->empty() && folder->back() != '/')
            folder->push_back('/');

    // The read stands left of || so that it runs even when the flag is already set; the other way
    // round a chosen level would never be refreshed. A missing value does not clear the flag.
    MicrophoneVolumeChosen = key.ReadDword("Microphone Volume", MicrophoneVolume) || MicrophoneVolumeChosen;
    SpeakersVolumeChosen = key.ReadDword("Speakers Volume", SpeakersVolume) || SpeakersVolumeChosen;

    key.QueryDword("Apply AGC", ApplyAGC);
    key.QueryDword("Apply NR", ApplyNR);
    key.QueryDword("Apply Algs at Recording time", ApplyAlgsAtRecordingTime);
    key.QueryDword("Loop Playback", LoopPlayback);
    // Remembers that the store has this value, so Save also writes it when it is 0.
    RecordFarEndStored = key.QueryDword("Record Far End", RecordFarEnd) || RecordFarEndStored;

    Loaded = true;
    return true;
}

void CConfiguration::Save()
{
    CRegHelper key;
    key.SetRoot(RegRoot::CurrentUser);
    if (!key.Create(kSettingsKey))
    {
        // Nothing has been written at this point; the record in memory is now the only place with
        // the current settings.
        NoteSaveProblem(key.CreateError());
        return;
    }

    key.WriteString("Install Directory", InstallDirectory);
    key.WriteString("Playback Wav File", PlaybackWavFile);
    key.WriteString("Speaker File", SpeakerFile);
    key.WriteString("Playback Dir", PlaybackDir);
    key.WriteString("Recorded Dir", RecordedDir);
    key.WriteString("Microphone File", MicrophoneFile);
    // An empty device name, or one that stands for this run only, never replaces a stored one.
    if (StoresDeviceName(RecordingDevice, RunOnlyRecordingDevices))
        key.WriteString("Recording Device", RecordingDevice);
    if (StoresDeviceName(PlaybackDevice, RunOnlyPlaybackDevices))
        key.WriteString("Playback Device", PlaybackDevice);

    // The presence of the value is what marks a level as chosen at the next start, so one not
    // chosen must not be written.
    if (MicrophoneVolumeChosen)
        key.WriteDword("Microphone Volume", MicrophoneVolume);
    if (SpeakersVolumeChosen)
        key.WriteDword("Speakers Volume", SpeakersVolume);
    key.WriteDword("Apply AGC", ApplyAGC);
    key.WriteDword("Apply NR", ApplyNR);
    key.WriteDword("Apply Algs at Recording time", ApplyAlgsAtRecordingTime);
    key.WriteDword("Loop Playback", LoopPlayback);
    if (RecordFarEnd != 0 || RecordFarEndStored)
    {
        key.WriteDword("Record Far End", RecordFarEnd);
        // From now on a 0 is stored too. Otherwise turning the option off would leave the old 1 in
        // the store.
        RecordFarEndStored = true;
    }
    int error = 0;
    // `error` says what went wrong (0 when the write went through); NoteSaveProblem keeps it.
    (void)key.Flush(error);
    NoteSaveProblem(error);
}

void CConfiguration::NoteSaveProblem(int error)
{
    // Worked out before m_saveProblem is overwritten, as it compares the new outcome with the
    // last. For the errors 0, 28, 28, 0, 28 the callback runs at the second and the fifth.
    const bool news = error != 0 && m_saveProblem.error == 0;
    m_saveProblem = {error != 0 ? CRegHelper::FileForSubKey(kSettingsKey) : std::string(), error};
    // Called last, so the callback already finds the new problem in SaveProblem().
    if (news && m_saveProblemCallback)
        m_saveProblemCallback();
}

// Unlike Load, this forgets the level first: if the value has gone from the store, the result is
// 65535 and the level counts as not chosen.
std::uint32_t CConfiguration::ReadMicrophoneVolume()
{
    if (m_saveProblem.error != 0)
        return MicrophoneVolume;
    MicrophoneVolume = 65535;
    MicrophoneVolumeChosen = false;
    CRegHelper key(kSettingsKey, RegRoot::CurrentUser);
    if (key.IsOpen())
        MicrophoneVolumeChosen = key.ReadDword("Microphone Volume", MicrophoneVolume);
    return MicrophoneVolume;
}

std::uint32_t CConfiguration::ReadSpeakersVolume()
{
    // As for the microphone: with a failed Save the level in memory is newer than the stored one,
    // so it is returned without touching the flag.
    if (m_saveProblem.error != 0)
        return SpeakersVolume;
    SpeakersVolume = 65535;
    SpeakersVolumeChosen = false;
    CRegHelper key(kSettingsKey, RegRoot::CurrentUser);
    if (key.IsOpen())
        SpeakersVolumeChosen = key.ReadDword("Speakers Volume", SpeakersVolume);
    return SpeakersVolume;
}

} // namespace tesmira::settings
