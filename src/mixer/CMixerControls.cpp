#include "CMixerControls.h"

#include "CAudioDevice.h"
#include "KnownDeviceResolution.h"

#include "platform/IPrompt.h"

#include <cstdio>
#include <initializer_list>
#include <new>
#include <thread>

namespace tesmira::mixer
{
namespace
{
using platform::MixerLineInfo;
using platform::MixerResult;

constexpr const char* kRecordCaption = "CreateRecordControls";

// The record set-up's boxes belong to the main window.
void ShowRecordMessage(const std::string& text)
{
    platform::ShowMessage(text, kRecordCaption, platform::PromptIcon::Warning, platform::PromptButtons::Ok,
                          true);
}

// Passed to SetSwitch with `asMute` set, so the same two values work for mute switches and list
// items alike; CAudioCtrl does the inversion for list items.
constexpr std::uint32_t kLetThrough = 0;
constexpr std::uint32_t kSilence = 1;
} // namespace

CMixerControls::CMixerControls(const platform::IWaveDeviceService& waveDevices,
                               platform::IMixerService& mixers, settings::CConfiguration* config,
                               SleepFunction sleep)
    : m_waveDevices(waveDevices), m_mixers(mixers), m_pConfig(config), m_sleep(std::move(sleep))
{
    if (!m_sleep)
        m_sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
}

CMixerControls::~CMixerControls() = default;

// A null result has two meanings, and `allocationFailed` tells them apart: set, the object could
// not be created and callers of the Create methods give up; clear, the line has no usable control
// and they carry on. The flag is reset on each call, so one variable can serve a whole loop.
std::unique_ptr<CAudioCtrl> CMixerControls::OpenControl(int mixer, int destination, int source,
                                                        bool& allocationFailed)
{
    allocationFailed = false;
    std::unique_ptr<CAudioCtrl> control;
    try
    {
        control = std::make_unique<CAudioCtrl>(m_mixers);
    }
    catch (const std::bad_alloc&)
    {
        allocationFailed = true;
        return nullptr;
    }
    if (!control->Open(mixer, destination, source))
        return nullptr;
    return control;
}

std::unique_ptr<CAudioCtrl> CMixerControls::CreateRecordControls()
{
    CAudioDevice device(m_waveDevices, m_mixers);
    if (device.FindWaveInDevice(m_pConfig->RecordingDevice, true) == -1)
        return nullptr;
    const int mixer = device.Card();
    const int line = device.FindLineNumber(CAudioDevice::kRecording);
    if (line == -1)
    {
        ShowRecordMessage("iLine = -1 \n");
        return nullptr;
    }

    bool allocationFailed = false;
    std::unique_ptr<CAudioCtrl> result = OpenControl(mixer, line, -1, allocationFailed);
    if (allocationFailed)
    {
        ShowRecordMessage("Cant create new CAudioCtrl \n");
        return nullptr;
    }
    if (result)
        result->SetSwitch(kLetThrough, true);

    MixerLineInfo destination;
    if (m_mixers.GetDestinationInfo(mixer, line, destination) != MixerResult::NoError)
    {
        char text[128];
        std::snprintf(text, sizeof text,
                      "Cant mixerGetLineInfo of DESTINATION, mxLine.dwSource=%d  mxLine.dwDestination=%d \n",
                      0, line);
        ShowRecordMessage(text);
        return nullptr;
    }
    // One source only: the destination line is all there is to set (possibly nothing).
    if (destination.connections == 1)
        return result;

    for (std::uint32_t s = 0; s < destination.connections; ++s)
    {
        MixerLineInfo source;
        if (m_mixers.GetSourceInfo(mixer, line, static_cast<int>(s), source) != MixerResult::NoError)
            continue;
        if (source.componentType != platform::kComponentSrcMicrophone || result)
            continue;
        result = OpenControl(mixer, line, static_cast<int>(s), allocationFailed);
        if (allocationFailed)
        {
            ShowRecordMessage("Cant new CAudioCtrl 2 \n");
            return nullptr;
        }
        if (result)
            result->SetSwitch(kLetThrough, true);
    }
    return result;
}

std::unique_ptr<CAudioCtrl> CMixerControls::CreatePlaybackControls(const std::string& playbackDevice,
                                                                   platform::TransportState transportState)
{
    CAudioDevice device(m_waveDevices, m_mixers);
    const bool deviceFound = device.FindWaveOutDevice(playbackDevice, true) != -1;
    // The line search runs even without a device (on mixer 0), as its own reports may tell why.
    const int line = device.FindLineNumber(CAudioDevice::kPlayback);
    if (!deviceFound || line == -1)
        return nullptr;
    const int mixer = device.Card();

    bool allocationFailed = false;
    std::unique_ptr<CAudioCtrl> master = OpenControl(mixer, line, -1, allocationFailed);
    if (allocationFailed)
        return nullptr;
    if (master)
    {
        master->SetSwitch(kLetThrough, true);
        if (master->FindTreble())
            master->SetTreble(kToneCentre);
        if (master->FindBass())
            master->SetBass(kToneCentre);
        SetPlaybackMasterControl(std::move(master));
    }

    MixerLineInfo destination;
    if (m_mixers.GetDestinationInfo(mixer, line, destination) != MixerResult::NoError)
        return nullptr;

    std::unique_ptr<CAudioCtrl> playback;
    for (std::uint32_t s = 0; s < destination.connections; ++s)
    {
        const int sourceIndex = static_cast<int>(s);
        MixerLineInfo source;
        if (m_mixers.GetSourceInfo(mixer, line, sourceIndex, source) != MixerResult::NoError)
            return nullptr;

        std::unique_ptr<CAudioCtrl> control = OpenControl(mixer, line, sourceIndex, allocationFailed);
        if (allocationFailed)
            return nullptr;
        if (!control)
            continue;

        if (source.componentType == platform::kComponentSrcWaveOut && !playback)
        {
            control->SetSwitch(kLetThrough, true);
            playback = std::move(control);
        }
        else if (source.componentType == platform::kComponentSrcLine &&
                 (transportState == platform::TransportState::Replaying ||
                  transportState == platform::TransportState::PauseRecording))
        {
            control->SetSwitch(kLetThrough, true);
            control->SetVolume(kLineInputLevel);
            m_sleep(kLineInputSettleTime);
        }
        else
        {
            // Competing sources, and every wave output after the first, are silenced.
            control->SetSwitch(kSilence, true);
        }
    }
    return playback;
}

void CMixerControls::ResolveKnownDevices()
{
    // The qualifier is needed: inside this method the plain name would find the member itself
    // rather than the free function.
    mixer::ResolveKnownDevices(*m_pConfig, m_waveDevices, m_mixers);
}

void CMixerControls::ApplyLevels(std::optional<std::uint32_t> recordLevel,
                                 std::optional<std::uint32_t> playbackLevel)
{
    if (m_recordControl)
    {
        if (recordLevel)
            m_recordControl->SetVolume(*recordLevel);
        m_recordControl->SetSwitch(kLetThrough, true);
    }
    for (CAudioCtrl* control : {m_playbackControl.get(), m_playbackMasterControl.get()})
    {
        if (control == nullptr)
            continue;
        if (playbackLevel)
            control->SetVolumeLR(*playbackLevel, *playbackLevel);
        control->SetSwitch(kLetThrough, true);
    }
}

const std::string& CMixerControls::ConfiguredDevice(bool capture)
{
    // Until a first Record has settled them, the settings name no device: the unit that Record would
    // take is the one whose levels the sliders show and drive.
    const std::string& name = capture ? m_pConfig->RecordingDevice : m_pConfig->PlaybackDevice;
    if (name.empty())
        ResolveKnownDevices();
    return name;
}

std::unique_ptr<CAudioCtrl> CMixerControls::LookUpVolumeControl(bool capture, const std::string& deviceName)
{
    CAudioDevice device(m_waveDevices, m_mixers);
    const int id =
        capture ? device.FindWaveInDevice(deviceName, true) : device.FindWaveOutDevice(deviceName, true);
    if (id == -1)
        return nullptr;
    const int mixer = device.Card();
    const int line = device.FindLineNumber(capture ? CAudioDevice::kRecording : CAudioDevice::kPlayback);
    if (line == -1)
        return nullptr;
    bool allocationFailed = false;
    std::unique_ptr<CAudioCtrl> control = OpenControl(mixer, line, -1, allocationFailed);
    if ((control && control->GetVolume()) || !capture || allocationFailed)
        return control;
    MixerLineInfo destination;
    if (m_mixers.GetDestinationInfo(mixer, line, destination) != MixerResult::NoError)
        return nullptr;
    for (std::uint32_t s = 0; s < destination.connections; ++s)
    {
        MixerLineInfo source;
        if (m_mixers.GetSourceInfo(mixer, line, static_cast<int>(s), source) != MixerResult::NoError ||
            source.componentType != platform::kComponentSrcMicrophone)
            continue;
        control = OpenControl(mixer, line, static_cast<int>(s), allocationFailed);
        if (control)
            return control;
    }
    return nullptr;
}

void CMixerControls::SetRecordLevel(std::uint32_t level)
{
    // A control whose fader answers is on a device that is there.
    if (m_recordControl && m_recordControl->GetVolume())
    {
        m_recordControl->SetVolume(level);
        return;
    }
    if (const std::unique_ptr<CAudioCtrl> control = LookUpVolumeControl(true, ConfiguredDevice(true)))
        control->SetVolume(level);
}

void CMixerControls::SetPlaybackLevel(std::uint32_t level)
{
    bool reached = false;
    for (CAudioCtrl* kept : {m_playbackControl.get(), m_playbackMasterControl.get()})
    {
        if (kept != nullptr && kept->GetVolume())
        {
            kept->SetVolume(level);
            reached = true;
        }
    }
    if (reached)
        return;
    if (const std::unique_ptr<CAudioCtrl> control = LookUpVolumeControl(false, ConfiguredDevice(false)))
        control->SetVolume(level);
}

std::optional<std::uint32_t> CMixerControls::CurrentRecordLevel()
{
    if (m_recordControl)
        if (std::optional<std::uint32_t> level = m_recordControl->GetVolume())
            return level;
    const std::unique_ptr<CAudioCtrl> control = LookUpVolumeControl(true, ConfiguredDevice(true));
    return control ? control->GetVolume() : std::nullopt;
}

std::optional<std::uint32_t> CMixerControls::CurrentPlaybackLevel()
{
    for (CAudioCtrl* kept : {m_playbackMasterControl.get(), m_playbackControl.get()})
        if (kept != nullptr)
            if (std::optional<std::uint32_t> level = kept->GetVolume())
                return level;
    const std::unique_ptr<CAudioCtrl> control = LookUpVolumeControl(false, ConfiguredDevice(false));
    return control ? control->GetVolume() : std::nullopt;
}

// Takes ownership and destroys the control held before; null just clears it. CAudioCtrl has no
// clean-up of its own, so the line keeps the levels and switch state last written.
void CMixerControls::SetRecordControl(std::unique_ptr<CAudioCtrl> control)
{
    m_recordControl = std::move(control);
}

void CMixerControls::SetPlaybackControl(std::unique_ptr<CAudioCtrl> control)
{
    m_playbackControl = std::move(control);
}

void CMixerControls::SetPlaybackMasterControl(std::unique_ptr<CAudioCtrl> control)
{
    m_playbackMasterControl = std::move(control);
}

} // namespace tesmira::mixer
