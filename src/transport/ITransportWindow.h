#pragma once
// What the transport needs of the main window: its controls, the transport state it holds, its view,
// the time text and position slider, and the file commands it owns. The main window implements it;
// tests use a fake window.

#include "platform/TransportStateType.h"
#include "transport/TransportControl.h"

#include <cstdint>
#include <string>

namespace tesmira::transport
{

class ITransportWindow
{
public:
    virtual ~ITransportWindow() = default;

    // The transport state (the window holds it; the position slider's Seeking uses it too).
    virtual platform::TransportState TransportState() const = 0;
    virtual void SetTransportState(platform::TransportState state) = 0;

    // Enables or disables a button or slider; for the two menu items, enables or grays them.
    virtual void EnableTransportControl(TransportControl control, bool enable) = 0;

    // Position 0 to 100 of a volume slider (MicrophoneVolume or SpeakerVolume).
    virtual int VolumeSliderPosition(TransportControl slider) const = 0;
    // m_nMicVolume and m_nSpeakerVolume, the mixer levels computed when a transport starts.
    virtual void SetVolumeLevels(std::uint32_t micLevel, std::uint32_t speakerLevel) = 0;

    // m_nBlockSize (bytes per block of the loaded file) and m_nDisplayTime (display-time slider, 1-500).
    virtual int BlockSize() const = 0;
    virtual int DisplayTime() const = 0;

    // The waveform view.
    virtual void ShowView() = 0;
    virtual void RepaintViewRect(bool erase) = 0;
    virtual void ResetView(int samplesPerScreen) = 0;
    // The view may clip the samples in place (-32768 becomes -32767). No samples: flat trace.
    virtual void UpdateView(std::int16_t* samples, int count, const std::string& status) = 0;

    // m_strTime; shown by the next WriteMembersToControls.
    virtual void SetTimeText(const std::string& text) = 0;
    // The dialog data exchange: members to controls, and controls to members.
    virtual void WriteMembersToControls() = 0;
    virtual void ReadControlsIntoMembers() = 0;
    // Moves the position slider (redrawn), also for the playback thread's next read.
    virtual void SetPositionSliderPos(int frames) = 0;
    // Moves the position slider to where the playback thread says it has got to (without handing
    // the value back to the thread).
    virtual void FollowPlaybackPosition() = 0;

    // File commands of the window.
    virtual void MakeRecordFileName() = 0;
    virtual std::string RecordFile() const = 0;
    virtual void LoadPlaybackFile(const std::string& path, bool convert) = 0;
    // The Save-as command; true when it saved a file and loaded it (a cancelled dialog, a refused
    // name or a failed save load nothing).
    [[nodiscard]] virtual bool OnFileSaveAs() = 0;
    virtual void SetPositionRange(const std::string& wavFile) = 0;
    // Closes the window, which its transport has let go (the question about its take answered).
    virtual void CloseWindow() = 0;
};

} // namespace tesmira::transport
