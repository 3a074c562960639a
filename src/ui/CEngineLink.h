#pragma once
// The audio engine as the main window and its transport use it. The transport starts, stops and
// times the engine's threads (transport::ITransportEngine); the window hands it the processing flags
// and the position slider's value (IEngineLink); both set the transport state copy the threads poll.
// Every call passes straight to CRecUtilAudio, whose atomics are where the threads meet.

#include "CRecUtilDlg.h"
#include "transport/ITransportEngine.h"

namespace tesmira::audio
{
class CRecUtilAudio;
}

namespace tesmira::ui
{

class CEngineLink final : public IEngineLink, public transport::ITransportEngine
{
public:
    explicit CEngineLink(audio::CRecUtilAudio& engine) : m_engine(engine) {}

    [[nodiscard]] bool Start(audio::IEngineNotify* window) override;
    // What the thread had to tell the user waits for ShowReports.
    void Stop() override;
    void RequestStop() override;
    [[nodiscard]] bool HasStopped() const override;
    void ShowReports() override;
    [[nodiscard]] bool RecordingMade() const override;
    std::optional<audio::TakeLook> UnansweredTake() override;
    void AnswerTake() override;
    float ElapsedSeconds() const override;
    void SetElapsedSeconds(float seconds) override;

    void SetFlags(bool applyAGC, bool applyNR, bool applyAlgsAtRecordingTime, bool loopPlayback) override;
    void StorePosition(int frames) override;
    void SetGrowingPlayback(std::shared_ptr<audio::GrowingWave> growing) override;

    // For the window and the transport alike.
    void SetTransportStateCopy(platform::TransportState state) override;

private:
    audio::CRecUtilAudio& m_engine;
};

} // namespace tesmira::ui
