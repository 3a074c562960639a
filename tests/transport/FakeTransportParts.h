#pragma once
// Fakes of the window, the engine and the mixer as the transport sees them. All three write into
// one shared call log, so tests can check the order of what the transport did.

#include "settings/CConfiguration.h"
#include "transport/ITransportEngine.h"
#include "transport/ITransportMixer.h"
#include "transport/ITransportWindow.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tesmira::transport::test
{

using CallLog = std::vector<std::string>;

struct ViewUpdate
{
    std::vector<std::int16_t> samples; // empty when the view was given no samples
    bool hadSamples = false;
    std::string status;
};

// The call log names a state by its number, as the window's values have always been written.
inline std::string StateNumber(platform::TransportState state)
{
    return std::to_string(static_cast<int>(state));
}

class FakeWindow final : public ITransportWindow
{
public:
    FakeWindow(CallLog& log, settings::CConfiguration& config) : m_log(log), m_config(config) {}

    platform::TransportState TransportState() const override { return state; }
    void SetTransportState(platform::TransportState value) override { state = value; }
    void EnableTransportControl(TransportControl control, bool enable) override { enabled[control] = enable; }
    int VolumeSliderPosition(TransportControl slider) const override
    {
        return slider == TransportControl::MicrophoneVolume ? micPosition : speakerPosition;
    }
    void SetVolumeLevels(std::uint32_t mic, std::uint32_t speaker) override
    {
        micLevel = mic;
        speakerLevel = speaker;
    }
    int BlockSize() const override { return blockSize; }
    int DisplayTime() const override { return displayTime; }
    void ShowView() override { m_log.push_back("ShowView"); }
    void RepaintViewRect(bool erase) override { m_log.push_back(erase ? "Repaint(erase)" : "Repaint"); }
    void ResetView(int span) override { m_log.push_back("ResetView(" + std::to_string(span) + ")"); }
    void UpdateView(std::int16_t* samples, int count, const std::string& status) override
    {
        ViewUpdate update;
        update.hadSamples = samples != nullptr;
        if (samples != nullptr)
            update.samples.assign(samples, samples + count);
        update.status = status;
        viewUpdates.push_back(update);
        m_log.push_back("UpdateView(" + std::to_string(count) + "," + status + ")");
    }
    void SetTimeText(const std::string& text) override { timeText = text; }
    void WriteMembersToControls() override
    {
        shownTimeText = timeText;
        m_log.push_back("WriteMembers");
    }
    void ReadControlsIntoMembers() override { m_log.push_back("ReadControls"); }
    void SetPositionSliderPos(int frames) override
    {
        sliderPosition = frames;
        m_log.push_back("SliderPos(" + std::to_string(frames) + ")");
    }
    void FollowPlaybackPosition() override { m_log.push_back("FollowPlaybackPosition"); }
    void MakeRecordFileName() override
    {
        recordFile = "/rec/TesmiraRecorded.wav";
        m_config.MicrophoneFile = recordFile;
        m_log.push_back("MakeRecordFileName");
    }
    std::string RecordFile() const override { return recordFile; }
    void LoadPlaybackFile(const std::string& path, bool convert) override
    {
        m_log.push_back("LoadPlaybackFile(" + path + (convert ? ",convert)" : ")"));
    }
    bool OnFileSaveAs() override
    {
        m_log.push_back("OnFileSaveAs");
        return saveLoadsAFile;
    }
    void SetPositionRange(const std::string& file) override
    {
        m_log.push_back("SetPositionRange(" + file + ")");
    }
    void CloseWindow() override { m_log.push_back("CloseWindow"); }

    platform::TransportState state = platform::TransportState::Ready;
    std::map<TransportControl, bool> enabled;
    int micPosition = 50;
    int speakerPosition = 100;
    std::uint32_t micLevel = 0;
    std::uint32_t speakerLevel = 0;
    int blockSize = 2048;
    int displayTime = 136;
    std::vector<ViewUpdate> viewUpdates;
    std::string timeText;
    std::string shownTimeText;
    int sliderPosition = -1;
    std::string recordFile = "/old/previous.wav";
    // What the Save-as command reports: false stands for a cancelled dialog or a refused name.
    bool saveLoadsAFile = true;

private:
    CallLog& m_log;
    settings::CConfiguration& m_config;
};

class FakeEngine final : public ITransportEngine
{
public:
    explicit FakeEngine(CallLog& log) : m_log(log) {}

    bool Start(audio::IEngineNotify* window) override
    {
        notifyTarget = window;
        m_log.push_back("Start(copy=" + StateNumber(stateCopy) + ")");
        return startSucceeds;
    }
    void Stop() override
    {
        m_log.push_back("Stop");
        threadFinishing = false;
    }
    void RequestStop() override { stopRequested = true; }
    bool HasStopped() const override { return !threadFinishing; }
    void ShowReports() override { m_log.push_back("ShowReports"); }
    bool RecordingMade() const override { return recordingMade; }
    std::optional<audio::TakeLook> UnansweredTake() override { return unansweredTake; }
    void AnswerTake() override
    {
        m_log.push_back("AnswerTake");
        unansweredTake.reset();
    }
    void SetTransportStateCopy(platform::TransportState state) override { stateCopy = state; }
    float ElapsedSeconds() const override { return elapsed; }
    void SetElapsedSeconds(float seconds) override { elapsed = seconds; }

    bool startSucceeds = true;
    // The thread still does its work after a stop request (a slow disk under a recording).
    bool threadFinishing = false;
    bool stopRequested = false;
    // The recording's device could not be opened: the thread ended before it recorded.
    bool recordingMade = true;
    // The take in the recording file that waits for the user's answer.
    std::optional<audio::TakeLook> unansweredTake;
    platform::TransportState stateCopy = platform::TransportState::Ready;
    float elapsed = 0.0f;
    audio::IEngineNotify* notifyTarget = nullptr;

private:
    CallLog& m_log;
};

class FakeMixer final : public ITransportMixer
{
public:
    explicit FakeMixer(CallLog& log) : m_log(log) {}

    void ResolveDevices() override { m_log.push_back("ResolveDevices"); }
    bool CreateRecordControls() override
    {
        m_log.push_back("CreateRecordControls");
        return hasRecordControl;
    }
    void CreatePlaybackControls(const std::string& device, platform::TransportState state) override
    {
        m_log.push_back("CreatePlaybackControls(" + device + "," + StateNumber(state) + ")");
    }
    void ApplyLevels(std::optional<std::uint32_t> mic, std::optional<std::uint32_t> speaker) override
    {
        const auto text = [](std::optional<std::uint32_t> level)
        { return level ? std::to_string(*level) : "-"; };
        m_log.push_back("ApplyLevels(" + text(mic) + "," + text(speaker) + ")");
    }

    std::string DevicesUnavailable() const override { return unavailable; }

    bool hasRecordControl = true;
    std::string unavailable;

private:
    CallLog& m_log;
};

} // namespace tesmira::transport::test
