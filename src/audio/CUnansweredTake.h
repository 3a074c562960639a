#pragma once
// Whether the take in a recording's file still waits for the user's answer (save it or not). A small
// marker file beside the recording says so: it is put on the disk before the file holding the last
// take is cut, and goes only when the user has answered for the new take (or it held no sound). So a
// take outlives a window closed while its question was up, a crash, a kill and a power cut, and the
// next start can offer it before anything overwrites it. The recording itself costs nothing more:
// the marker is written once, before the first block, and never touched while sound comes in.

#include <ctime>
#include <optional>
#include <string>
#include <system_error>

namespace tesmira::audio
{

// What stands beside a recording.
enum class TakeStatus
{
    Answered,   // no marker: Record may reuse the file
    Unanswered, // a marker and a file with sound: the take must be offered
    NeverCut,   // a marker, but the file is as it was before the take began (it never started)
    NoSound,    // a marker, but the file holds no sound
    FileGone,   // a marker, but no recording file
};

struct TakeLook
{
    TakeStatus status = TakeStatus::Answered;
    // The sound in the file.
    double seconds = 0.0;
    // When the take began (the file's last change when the marker cannot be read).
    std::time_t recordedAt = 0;
};

class CUnansweredTake
{
public:
    explicit CUnansweredTake(std::string recordingPath);

    // The marker's name beside `recordingPath`: ".<name>.unanswered".
    static std::string MarkerPath(const std::string& recordingPath);

    // Before the recording's file is cut: a take that began at `startedAt` is unanswered. The
    // marker (which also notes the file as it is now) is on the disk when this returns true.
    [[nodiscard]] bool MarkBegun(std::time_t startedAt, std::error_code& error) const;

    // What the marker and the file say now. Reads only.
    TakeLook Look() const;

    // The unanswered take, if there is one. A marker that stands for no take (the file never cut,
    // without sound, or gone) is removed on the way.
    std::optional<TakeLook> Unanswered() const;

    // The user answered for the take (No, a save, Discard), or it held nothing: the marker goes.
    void Answer() const;

private:
    std::string m_strRecording;
    std::string m_strMarker;
};

} // namespace tesmira::audio
