#pragma once
// The texts and captions of the engine's and the audio threads' message boxes, and their exit codes.

namespace tesmira::audio
{

namespace text
{
// String table entries used by the engine.
inline constexpr const char* kUnableToOpenFile = "Unable to open file: %s";             // 115
inline constexpr const char* kUnableToOpenMicrophone = "Unable to open the microphone"; // 151
inline constexpr const char* kTesmiraRecording = "Tesmira Recording";                   // 152

inline constexpr const char* kNoPlaybackFile =
    "No file was selected for playback.\nUse the <Open> button to select a file.";
inline constexpr const char* kNoDevice = "No Tesmira audio device is found";
inline constexpr const char* kUnableToCreateSpeakerThread = "Unable to create SpeakerThread";
inline constexpr const char* kUnableToCreateMicThread = "Unable to create MicThread";
inline constexpr const char* kUnableToOpenRecordDevice =
    "Unable to open native record device, DevID_USB=%d\n";
// "Record the far end too" is on: the microphone and the loudspeaker's monitor could not both be opened.
inline constexpr const char* kUnableToOpenWithFarEnd =
    "Unable to record the microphone together with the far end (what the loudspeaker plays).\n"
    "The sound server refused one of the two. The recording has not started.";
// "Record the far end too" is on but the far end cannot be had; asked before the recording starts.
// %s: why (the backend or the missing playback device).
inline constexpr const char* kFarEndUnavailableQuestion =
    "\"Record the far end too\" is on, but the far end cannot be recorded:\n%s\n\n"
    "Record only the microphone?";
// The configured playback device is not there. %s: its name.
inline constexpr const char* kFarEndDeviceMissing = "The playback device \"%s\" is not connected.";
inline constexpr const char* kUnableToCreateRecordQueue = "Unable to create record Queue\nStopping test";
inline constexpr const char* kUnableToOpenPlaybackDevice =
    "Unable to open USB device for playing\nStopping test";
// The recording file could not take more data (disk full, file size limit, I/O error).
inline constexpr const char* kUnableToWriteRecording =
    "Unable to write to file: %s\nThe disk is full or the file is not writable.\n"
    "The recording has been stopped; the file keeps the sound recorded until then.";

// The recording file reached the largest size the 32-bit sizes of a WAV file can describe.
inline constexpr const char* kRecordingSizeLimit =
    "Unable to write to file: %s\nThe recording has reached 4 GiB, the largest size a WAV file can have.\n"
    "The recording has been stopped; the file keeps the sound recorded until then.";
// Follows "Unable to open file: %s" when the recording's target is a folder, a device or a pipe.
inline constexpr const char* kNotARegularFile =
    "\nIt is not a regular file (a folder, a device or a pipe); a recording is written only into a file.";

// Follows "Unable to open file: %s (it is a symbolic link)": the recording is written in place, and
// never through a link to some other file.
inline constexpr const char* kLinkNotFollowed =
    "\nA recording is never written through a link, which could lead to any other file.\n"
    "Remove the link, or record into another folder.";

// A recording that ended on its own because its device went away or fell silent. The recording's
// file is kept with everything taken until then; the window asks whether to save it.
inline constexpr const char* kMicrophoneDisconnected =
    "The microphone was disconnected.\n"
    "The recording has been stopped; the file keeps the sound recorded until then.";
// A recording of both sides of a call whose loudspeaker (the far end's side) went away.
inline constexpr const char* kSpeakerDisconnectedWhileRecording =
    "The speakerphone's loudspeaker, whose sound was recorded as the far end, was disconnected.\n"
    "The recording has been stopped; the file keeps the sound recorded until then.";
inline constexpr const char* kServerGoneWhileRecording =
    "The sound server stopped (it quit or closed the connection).\n"
    "The recording has been stopped; the file keeps the sound recorded until then.";
// %d: the seconds the capture waited for sound.
inline constexpr const char* kServerSilentWhileRecording =
    "The sound server stopped answering for %d seconds.\n"
    "The recording has been stopped; the file keeps the sound recorded until then.";
inline constexpr const char* kMicrophoneStoppedDelivering =
    "The microphone delivered no sound for %d seconds.\n"
    "The recording has been stopped; the file keeps the sound recorded until then.";

// A playback whose device went away before the end of the file.
inline constexpr const char* kSpeakerDisconnected =
    "The loudspeaker was disconnected.\nThe playback has been stopped before the end of the file.";
inline constexpr const char* kServerGoneWhilePlaying =
    "The sound server stopped (it quit or closed the connection).\n"
    "The playback has been stopped before the end of the file.";
inline constexpr const char* kServerSilentWhilePlaying =
    "The sound server stopped answering.\nThe playback has been stopped before the end of the file.";

// The disk did not take the recording as fast as it came: the sound that could not be kept is
// silence in the file, so the time line holds. %s: the seconds lost, %s: the file.
inline constexpr const char* kSoundLostToSlowDisk =
    "%s seconds of sound could not be written to %s in time: the disk did not keep up.\n"
    "The file has silence of the same length in their place.";

// A recording whose device went away for a moment (or was suspended by the sound server) and came
// back: the recording went on, with silence for the time it was away. %s: who was away, %s: the
// seconds (and, in the second form, %d: how many times).
inline constexpr const char* kDeviceAwayOnce =
    "%s was away for %s seconds during the recording (disconnected for a moment, or suspended by the "
    "sound server); the recording went on when it came back.\n"
    "The file has silence of the same length in its place.";
inline constexpr const char* kDeviceAwayTimes =
    "%s was away %d times during the recording, for %s seconds in all (disconnected for a moment, or "
    "suspended by the sound server); the recording went on each time it came back.\n"
    "The file has silence of the same length in their place.";
inline constexpr const char* kAwayMicrophone = "The microphone";
inline constexpr const char* kAwayMicrophoneOrFarEnd =
    "The microphone or the loudspeaker recorded as the far end";

inline constexpr const char* kExitingMicrophoneThread = "Exiting MicrophoneThread()\n";
inline constexpr const char* kExitingSpeakerThread = "Exiting SpeakerThread()\n";
// The playback device refused a block without going away: that block is not heard.
inline constexpr const char* kPlaybackBlockRefused = "playback device refused a block\n";
} // namespace text

namespace caption
{
inline constexpr const char* kTesmiraRecording = "Tesmira Recording";
inline constexpr const char* kRecUtilAudio = "RecUtilAudio";
inline constexpr const char* kRecUtilDlg = "RecUtilDlg";
inline constexpr const char* kMicrophoneThread = "MicrophoneThread";
inline constexpr const char* kSpeakerThread = "SpeakerThread";
inline constexpr const char* kError = "Error";
} // namespace caption

// Exit codes of the capture thread.
inline constexpr int kCaptureExitNormal = 200;
inline constexpr int kCaptureExitNoContext = 201; // no engine context or no writer
inline constexpr int kCaptureExitOpenFailed = 202;
inline constexpr int kCaptureExitQueueFailed = 203;
inline constexpr int kCaptureExitNoBlocks =
    204; // no block within the device's patience, or the device was lost
inline constexpr int kCaptureExitWriteFailed =
    205; // the recording file refused data, or could not be finished
inline constexpr int kCaptureExitSoundLost =
    206; // the disk did not keep up: silence stands in for some sound

// Exit codes of the playback thread.
inline constexpr int kPlaybackExitNormal = 100;
inline constexpr int kPlaybackExitNoContext = 101; // no engine context or no open file
inline constexpr int kPlaybackExitOpenFailed = 102;
inline constexpr int kPlaybackExitDeviceLost = 103; // the device went away before the end of the file

} // namespace tesmira::audio
