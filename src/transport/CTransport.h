#pragma once
// The transport of the main window: turns Record, Play, Pause and Stop and the two messages of the
// audio threads into recordings and playbacks. It switches the window's controls for each state,
// sets the mixer levels and starts the engine when a transport begins, stops it and asks whether to
// save a recording when a transport ends, and feeds the waveform view and the elapsed-time text as
// blocks arrive. Everything here runs on the window's thread, which never waits for a thread to
// finish its work: a Stop asks the thread to stop and ends when the thread says it is done.

#include "audio/IEngineNotify.h"
#include "display/CWaveformBuffer.h"
#include "platform/IPrompt.h"
#include "transport/ITransportEngine.h"
#include "transport/ITransportMixer.h"
#include "transport/ITransportWindow.h"

#include <cstdint>

namespace tesmira::settings
{
class CConfiguration;
}

namespace tesmira::transport
{

class CTransport
{
public:
    // `notifyTarget` receives the threads' two messages (may be null: they then reach no handler).
    // Every reference outlives the transport.
    CTransport(ITransportWindow& window, ITransportEngine& engine, ITransportMixer& mixer,
               settings::CConfiguration& config, audio::IEngineNotify* notifyTarget);

    CTransport(const CTransport&) = delete;
    CTransport& operator=(const CTransport&) = delete;

    // Commands: Record (1000), Play (2001), Pause (1066), Stop (1065).
    void OnRecord();
    void OnPlay();
    void OnPause();
    void OnStop();
    // The threads' stop request: the same as Stop, whatever the reason it carries.
    void OnStopRequest();
    // The thread's last post of a run: a Stop that waits for the thread's work to be done ends now.
    void OnRunEnded();
    // The threads' block-arrived notice, with its own copy of the block's bytes.
    void OnBlockArrived(const audio::BlockArrivedNotice& notice);
    // The window is being destroyed: any transport ends, a recording is finished without a question.
    void OnDestroy();
    // The user (or the desktop, at log-out) asks to close the window. True: it may close now. During
    // a recording it may not: the recording is stopped as by Stop and its file finished, then the
    // save question comes with a Cancel; the window closes once the take is answered for (No, or a
    // save) and stays open after a Cancel.
    [[nodiscard]] bool OnCloseRequest();
    // At start: a take the user never answered for (the window closed while its question was up, a
    // crash, a kill) is offered: its length and time, Save as, Discard or Later.
    void OfferUnansweredTake();
    // The recording was saved by the window's own Save as: its take is answered for.
    void OnRecordingSaved();

    // True from a successful start of the engine's preparation until the return to Ready.
    [[nodiscard]] bool IsRunning() const { return m_bRunning; }
    // True from a Stop until the thread has done its work (a recording's file is finished).
    [[nodiscard]] bool IsFinishing() const { return m_bFinishing; }
    // Samples collected for the view and not yet handed to it.
    int WaveformCount() const { return m_waveform.Count(); }

    // While a transport runs, the time text and the playback's slider move when the time has moved
    // by this much since they last did (four times a second), and at a pause.
    static constexpr float kTimeStepSeconds = 0.25f;

private:
    // The end of a Stop once no thread runs: Ready, what the thread reported, the save question.
    void FinishStop(platform::TransportState stoppedState);
    // Before a recording replaces the file of a take never answered for: Save as, Discard or Cancel.
    // True when the take may be replaced.
    [[nodiscard]] bool TakeMayBeReplaced();
    // The answer to an offer of a take: Save as (run here) or Discard answer for it.
    [[nodiscard]] bool AnsweredByTheUser(platform::PromptResult answer);
    void StartTransport();
    void ReturnToReady(bool quick);
    // The Ready arrangement of the controls (used when a start is refused, and by the return to Ready).
    void EnableTransportControls();
    // The arrangement while a transport runs; `recording` leaves the microphone slider enabled,
    // otherwise the speaker slider.
    void DisableForTransport(bool recording);
    void SetState(platform::TransportState state);
    void ShowTime(float elapsed);

    ITransportWindow& m_window;
    ITransportEngine& m_engine;
    ITransportMixer& m_mixer;
    settings::CConfiguration& m_config;
    audio::IEngineNotify* m_pNotifyTarget;

    bool m_bRunning = false;
    bool m_bFinishing = false;
    // The state a Stop that waits for its thread ended.
    platform::TransportState m_stoppedState = platform::TransportState::Ready;
    // The window asked to close during a recording: it closes once the take is answered for.
    bool m_bCloseWhenAnswered = false;
    // Samples of arriving blocks, gathered for the view.
    display::CWaveformBuffer m_waveform;
    // The time the text last showed during this transport (none yet: m_bTimeShown false).
    bool m_bTimeShown = false;
    float m_fTimeShown = 0.0f;
};

} // namespace tesmira::transport
