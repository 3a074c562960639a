#pragma once
// The mixer controls the main window keeps between starts, and the two set-up operations that make
// them at every start of a recording or a playback:
//   - the record control: the capture device's wave-input destination line (or, when that line has
//     nothing to set and more than one source, its first microphone source that can be set);
//   - the playback control: the first wave-output source on the playback device's speaker destination;
//   - the playback master control: that speaker destination line itself.
// The window embeds one CMixerControls; replacing a control destroys the one held before, and the
// holder destroys what it holds when it goes. Every other control a set-up makes is temporary.

#include "CAudioCtrl.h"

#include "platform/IMixerService.h"
#include "platform/IWaveDeviceService.h"
#include "platform/TransportStateType.h"
#include "settings/CConfiguration.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tesmira::mixer
{

class CMixerControls
{
public:
    using SleepFunction = std::function<void(std::chrono::milliseconds)>;

    // Level of a line input let through at the start of a playback, and the time it is given to settle.
    static constexpr std::uint32_t kLineInputLevel = 40000;
    static constexpr std::chrono::milliseconds kLineInputSettleTime{750};
    // Treble and bass are centred at every start.
    static constexpr std::uint32_t kToneCentre = 32768;

    // Why no device can be found just now (see IWaveDeviceService::Unavailable); empty when nothing
    // stands in the way.
    std::string DevicesUnavailable() const { return m_waveDevices.Unavailable(); }
    // True while the sound server the devices live on has gone away.
    [[nodiscard]] bool SoundServerGone() const { return m_waveDevices.ServerGone(); }

    // `sleep` waits after a line input has been let through; empty means the real wait of this thread.
    CMixerControls(const platform::IWaveDeviceService& waveDevices, platform::IMixerService& mixers,
                   settings::CConfiguration* config, SleepFunction sleep = {});
    virtual ~CMixerControls();

    CMixerControls(const CMixerControls&) = delete;
    CMixerControls& operator=(const CMixerControls&) = delete;

    // The record control for the configuration's recording device, its line let through; null when
    // there is none (the reasons the user should see are shown in the window's message boxes).
    std::unique_ptr<CAudioCtrl> CreateRecordControls();
    // The playback control for `playbackDevice`, let through; the other sources of its speaker
    // destination are silenced, except that a line input is let through at kLineInputLevel while
    // `transportState` is Replaying or Pause Recording. As a side effect, the speaker
    // destination becomes the playback master control when it can be set. Null when there is none.
    std::unique_ptr<CAudioCtrl> CreatePlaybackControls(const std::string& playbackDevice,
                                                       platform::TransportState transportState);

    // Settles the configuration's two device names against the connected devices.
    void ResolveKnownDevices();

    // The levels of a start: the record control's volume, then let through; the playback control and
    // the playback master control, each when there is one: both channels' volume, then let through.
    // A level not given (the user never chose one) is left as the device has it.
    void ApplyLevels(std::optional<std::uint32_t> recordLevel, std::optional<std::uint32_t> playbackLevel);

    // A volume slider's level for the configured device, at once: the record control (the playback
    // control and the playback master control) kept from the last start while its device is there,
    // else the volume control a search for the configured device finds, so a unit that arrived after
    // the last start (or before the first) follows the slider too. Settings that name no device yet
    // (the first start) are settled first, as Record settles them. Nothing is switched. Nothing is
    // set when neither is there; the next start sets the level.
    void SetRecordLevel(std::uint32_t level);
    void SetPlaybackLevel(std::uint32_t level);

    // The levels the configured devices have now: the volume of the record control (of the playback
    // master control, else the playback control) kept from the last start while its device is there,
    // else of the control a search for the configured device finds, without changing anything.
    // nullopt when it cannot tell.
    std::optional<std::uint32_t> CurrentRecordLevel();
    std::optional<std::uint32_t> CurrentPlaybackLevel();
    // See IMixerService::SetLevelsChangedCallback.
    void SetLevelsChangedCallback(std::function<void()> changed)
    {
        m_mixers.SetLevelsChangedCallback(std::move(changed));
    }

    void SetRecordControl(std::unique_ptr<CAudioCtrl> control);
    void SetPlaybackControl(std::unique_ptr<CAudioCtrl> control);
    void SetPlaybackMasterControl(std::unique_ptr<CAudioCtrl> control);
    CAudioCtrl* RecordControl() const { return m_recordControl.get(); }
    CAudioCtrl* PlaybackControl() const { return m_playbackControl.get(); }
    CAudioCtrl* PlaybackMasterControl() const { return m_playbackMasterControl.get(); }

private:
    // The volume control of the destination line of `deviceName` (capture or playback), or of the
    // first microphone on a capture destination without one; nothing is switched. Null when none.
    std::unique_ptr<CAudioCtrl> LookUpVolumeControl(bool capture, const std::string& deviceName);
    // The configured device of one side; when the settings name none yet, the known-device search
    // settles both names (in memory) first.
    const std::string& ConfiguredDevice(bool capture);
    // A new control opened on the line, or null when it cannot be made or opened.
    std::unique_ptr<CAudioCtrl> OpenControl(int mixer, int destination, int source, bool& allocationFailed);

    const platform::IWaveDeviceService& m_waveDevices;
    platform::IMixerService& m_mixers;
    settings::CConfiguration* m_pConfig;
    SleepFunction m_sleep;
    std::unique_ptr<CAudioCtrl> m_recordControl;
    std::unique_ptr<CAudioCtrl> m_playbackControl;
    std::unique_ptr<CAudioCtrl> m_playbackMasterControl;
};

} // namespace tesmira::mixer
