#include "CTransport.h"

#include "platform/IPrompt.h"
#include "settings/CConfiguration.h"
#include "transport/ElapsedTimeText.h"
#include "transport/TakeQuestions.h"
#include "transport/TransportState.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace tesmira::transport
{
namespace
{

constexpr const char* kCaption = "Tesmira Recording";
constexpr const char* kNoRecordControl = "Can't identify Tesmira's USB device"; // string 134
constexpr const char* kSaveQuestion = "Do you want to save this recording ";
// The view's status while a stopped thread finishes its work.
constexpr const char* kFinishingRecording = "Finishing";
constexpr const char* kStopping = "Stopping";

// A volume slider position 0-100 as a mixer level 0-65535.
std::uint32_t LevelFromPosition(int position)
{
    return static_cast<std::uint32_t>(std::floor(position * 65535.0 / 100.0 + 0.5));
}

} // namespace

CTransport::CTransport(ITransportWindow& window, ITransportEngine& engine, ITransportMixer& mixer,
                       settings::CConfiguration& config, audio::IEngineNotify* notifyTarget)
    : m_window(window), m_engine(engine), m_mixer(mixer), m_config(config), m_pNotifyTarget(notifyTarget)
{
}

void CTransport::OnRecord()
{
    if (m_window.TransportState() != TransportState::Ready)
        return;

    m_window.MakeRecordFileName();
    if (!TakeMayBeReplaced())
        return;
    m_window.LoadPlaybackFile(m_window.RecordFile(), true);
    m_window.ResetView(m_window.BlockSize() * m_window.DisplayTime() / 2);

    m_window.SetTransportState(TransportState::Recording);
    DisableForTransport(true);
    StartTransport();
}

void CTransport::OnPlay()
{
    if (m_window.TransportState() != TransportState::Ready)
        return;

    m_window.SetTransportState(TransportState::Replaying);
    DisableForTransport(false);
    StartTransport();
}

void CTransport::OnPause()
{
    TransportState state = m_window.TransportState();
    switch (state)
    {
    case TransportState::Recording:
        state = TransportState::PauseRecording;
        break;
    case TransportState::PauseRecording:
        state = TransportState::Recording;
        break;
    case TransportState::Replaying:
        state = TransportState::PauseReplaying;
        break;
    case TransportState::PauseReplaying:
        state = TransportState::Replaying;
        break;
    default:
        break; // Ready and Seeking stay as they are
    }
    SetState(state);
    // A paused transport gets no blocks (its device is stopped), so the view hears of the pause, and
    // of the resume, here: the new status over the trace as it stands. The time shows where the
    // pause came, not the last step of it.
    if (m_bRunning && state != TransportState::Ready && state != TransportState::Seeking)
    {
        std::int16_t noSamples = 0;
        m_window.UpdateView(&noSamples, 0, StatusText(state));
        if (state == TransportState::PauseRecording || state == TransportState::PauseReplaying)
            ShowTime(m_engine.ElapsedSeconds());
    }
}

void CTransport::OnStop()
{
    if (m_bFinishing)
        return; // a second Stop, or the thread's own request, while the thread finishes its work
    const TransportState stoppedState = m_window.TransportState();
    m_bRunning = false;
    m_engine.RequestStop();
    if (m_engine.HasStopped())
    {
        FinishStop(stoppedState);
        return;
    }
    // The thread still finishes its work: a recording's last sound held for a slow disk, its sizes
    // and the sync to disk, which on a USB stick or a share can take seconds. The window keeps
    // answering meanwhile; nothing can start, open or save until the file is whole.
    m_bFinishing = true;
    m_stoppedState = stoppedState;
    for (TransportControl control :
         {TransportControl::Record, TransportControl::Play, TransportControl::Pause, TransportControl::Stop,
          TransportControl::SaveAs, TransportControl::Open, TransportControl::MenuOpen,
          TransportControl::MenuSaveAs})
        m_window.EnableTransportControl(control, false);
    const bool recording =
        stoppedState == TransportState::Recording || stoppedState == TransportState::PauseRecording;
    m_window.UpdateView(nullptr, 0, recording ? kFinishingRecording : kStopping);
}

void CTransport::OnRunEnded()
{
    // A run that ended on its own: its stop request does the rest. The last post of a thread that
    // was let go before it ended (it only had a box left to show) may come during a later run.
    if (!m_bFinishing || !m_engine.HasStopped())
        return;
    m_bFinishing = false;
    FinishStop(m_stoppedState);
}

void CTransport::FinishStop(TransportState stoppedState)
{
    // Both callers have ended the run and any wait for its thread: a second finish would ask twice.
    assert(!m_bRunning && !m_bFinishing);
    const bool closing = std::exchange(m_bCloseWhenAnswered, false);
    ReturnToReady(true);
    // Why a thread ended its run on its own (a device that went away), now that the window is Ready
    // and before the recording's save question.
    m_engine.ShowReports();

    bool close = closing;
    const bool recording =
        stoppedState == TransportState::Recording || stoppedState == TransportState::PauseRecording;
    // A recording that took no sound (its device never opened or never delivered, its file could not
    // be cut) is no take: there is nothing to save, and a Yes would save the recording before it
    // under the new name.
    if (recording && m_engine.RecordingMade())
    {
        // Closing the window asks with a Cancel, which keeps the window open and the take unanswered.
        const platform::PromptButtons buttons =
            closing ? platform::PromptButtons::YesNoCancel : platform::PromptButtons::YesNo;
        const platform::PromptResult answer =
            platform::ShowMessage(kSaveQuestion, kCaption, platform::PromptIcon::Question, buttons, true);
        // A save loads the file it wrote, which sizes the slider. Anything else (No, a cancelled or
        // refused save) loads nothing, and the slider still has the range of the file loaded before
        // the recording: size it for the recording.
        const bool loaded = answer == platform::PromptResult::Yes && m_window.OnFileSaveAs();
        // Only No and a save answer for the take; a save that did not happen leaves it to be asked
        // about before the next recording replaces it.
        if (loaded || answer == platform::PromptResult::No)
            m_engine.AnswerTake();
        else
            close = false;
        if (!loaded)
            m_window.SetPositionRange(m_config.MicrophoneFile);
    }
    else
    {
        if (recording)
            m_engine.AnswerTake(); // nothing to keep: the file holds the take before, already answered for
        m_window.SetPositionRange(m_config.PlaybackWavFile);
    }

    m_engine.SetElapsedSeconds(0.0f);
    m_window.SetPositionSliderPos(0);
    m_window.SetTimeText("0:00.00");
    m_window.WriteMembersToControls();
    m_window.RepaintViewRect(false);
    if (close)
        m_window.CloseWindow();
}

bool CTransport::OnCloseRequest()
{
    const bool recordingStops = m_bFinishing && (m_stoppedState == TransportState::Recording ||
                                                 m_stoppedState == TransportState::PauseRecording);
    const TransportState state = m_window.TransportState();
    if (!recordingStops && state != TransportState::Recording && state != TransportState::PauseRecording)
        return true; // nothing would be lost unasked: a playback just ends
    m_bCloseWhenAnswered = true;
    if (!m_bFinishing)
        OnStop(); // the question may come at once, and the window may close from within it
    return false;
}

void CTransport::OfferUnansweredTake()
{
    if (m_window.TransportState() != TransportState::Ready || m_bFinishing)
        return;
    const std::optional<audio::TakeLook> take = m_engine.UnansweredTake();
    if (!take)
        return;
    platform::PromptRequest offer{TakeOfferText(*take), kCaption, platform::PromptIcon::Question,
                                  platform::PromptButtons::YesNoCancel, true};
    offer.yesText = kSaveTakeButton;
    offer.noText = kDiscardTakeButton;
    offer.cancelText = kLaterButton;
    if (AnsweredByTheUser(platform::CurrentPrompt().Show(offer)))
        m_engine.AnswerTake();
}

bool CTransport::TakeMayBeReplaced()
{
    const std::optional<audio::TakeLook> take = m_engine.UnansweredTake();
    if (!take)
        return true;
    platform::PromptRequest question{ReplaceTakeText(*take), kCaption, platform::PromptIcon::Question,
                                     platform::PromptButtons::YesNoCancel, true};
    question.yesText = kSaveTakeButton;
    question.noText = kDiscardTakeButton;
    if (!AnsweredByTheUser(platform::CurrentPrompt().Show(question)))
        return false;
    m_engine.AnswerTake();
    return true;
}

bool CTransport::AnsweredByTheUser(platform::PromptResult answer)
{
    // Save as answers only once the take is saved; Discard at once; Cancel (Later) leaves it.
    if (answer == platform::PromptResult::Yes)
        return m_window.OnFileSaveAs();
    return answer == platform::PromptResult::No;
}

void CTransport::OnRecordingSaved()
{
    // Not while a recording runs: the take being recorded is not the one that was saved.
    if (m_window.TransportState() == TransportState::Ready && !m_bFinishing)
        m_engine.AnswerTake();
}

void CTransport::OnStopRequest()
{
    OnStop();
}

void CTransport::OnBlockArrived(const audio::BlockArrivedNotice& notice)
{
    const float elapsed = m_engine.ElapsedSeconds();
    if (m_bRunning)
    {
        // The time text and the position slider move in steps of kTimeStepSeconds, not with every
        // block: each repaint of a control costs the window a round trip to the X server (two
        // wake-ups), which is most of what a recording costs the window.
        const bool timeStep = !m_bTimeShown || std::fabs(elapsed - m_fTimeShown) >= kTimeStepSeconds;
        // The playback thread moved its position with this block; the slider shows it.
        if (timeStep && m_window.TransportState() == TransportState::Replaying)
            m_window.FollowPlaybackPosition();

        m_waveform.AppendBlock(notice.bytes.data(), notice.ByteCount());
        if (!m_waveform.HandOverDue(m_window.DisplayTime()))
            return;

        const std::string status = StatusText(m_window.TransportState());
        if (status.empty() || m_window.TransportState() == TransportState::Ready)
            return;

        m_window.UpdateView(m_waveform.Data(), m_waveform.Count(), status);
        m_waveform.Clear();
        if (!timeStep)
            return;
        m_fTimeShown = elapsed;
        m_bTimeShown = true;
    }

    ShowTime(elapsed);
}

void CTransport::ShowTime(float elapsed)
{
    m_window.SetTimeText(ElapsedTimeText(elapsed));
    m_window.WriteMembersToControls();
}

void CTransport::OnDestroy()
{
    // The window goes: a thread still finishing is waited for (a bounded time) here.
    m_bFinishing = false;
    ReturnToReady(false);
    m_engine.ShowReports();
}

void CTransport::StartTransport()
{
    const std::uint32_t speakerLevel =
        LevelFromPosition(m_window.VolumeSliderPosition(TransportControl::SpeakerVolume));
    const std::uint32_t micLevel =
        LevelFromPosition(m_window.VolumeSliderPosition(TransportControl::MicrophoneVolume));
    m_window.SetVolumeLevels(micLevel, speakerLevel);

    m_mixer.ResolveDevices();

    if (!m_mixer.CreateRecordControls())
    {
        // A sound server that does not answer is said as such: the device is most likely there.
        const std::string unavailable = m_mixer.DevicesUnavailable();
        // The box stands over a window that is Ready again, not one that still looks as if it ran.
        EnableTransportControls();
        m_window.SetTransportState(TransportState::Ready);
        platform::ShowMessage(unavailable.empty() ? kNoRecordControl : unavailable.c_str(), kCaption,
                              platform::PromptIcon::Warning, platform::PromptButtons::Ok, true);
        return;
    }

    m_mixer.CreatePlaybackControls(m_config.PlaybackDevice, m_window.TransportState());
    // A level the user never chose is the device's own (the desktop's): it is not set.
    m_mixer.ApplyLevels(m_config.MicrophoneVolumeChosen ? std::optional(micLevel) : std::nullopt,
                        m_config.SpeakersVolumeChosen ? std::optional(speakerLevel) : std::nullopt);

    m_window.ShowView();
    m_window.RepaintViewRect(true);

    m_bTimeShown = false;
    m_bRunning = true;
    m_engine.SetTransportStateCopy(m_window.TransportState());

    if (!m_engine.Start(m_pNotifyTarget))
        ReturnToReady(true);
}

void CTransport::ReturnToReady(bool quick)
{
    m_bRunning = false;
    m_engine.Stop();
    m_window.UpdateView(nullptr, 0, ReadyStatusText(m_mixer.SoundServerGone()));
    EnableTransportControls();

    if (quick)
    {
        m_window.SetTransportState(TransportState::Ready);
        return;
    }

    m_window.ReadControlsIntoMembers();
    m_window.SetTransportState(TransportState::Ready);
    m_window.RepaintViewRect(false);
}

void CTransport::EnableTransportControls()
{
    for (TransportControl control :
         {TransportControl::Record, TransportControl::Play, TransportControl::SaveAs, TransportControl::Open,
          TransportControl::MicrophoneVolume, TransportControl::SpeakerVolume, TransportControl::MenuOpen,
          TransportControl::MenuSaveAs})
        m_window.EnableTransportControl(control, true);
    m_window.EnableTransportControl(TransportControl::Pause, false);
    m_window.EnableTransportControl(TransportControl::Stop, false);
}

void CTransport::DisableForTransport(bool recording)
{
    for (TransportControl control :
         {TransportControl::Record, TransportControl::Play, TransportControl::SaveAs, TransportControl::Open,
          TransportControl::MenuOpen, TransportControl::MenuSaveAs})
        m_window.EnableTransportControl(control, false);
    m_window.EnableTransportControl(TransportControl::Pause, true);
    m_window.EnableTransportControl(TransportControl::Stop, true);
    m_window.EnableTransportControl(
        recording ? TransportControl::SpeakerVolume : TransportControl::MicrophoneVolume, false);
}

void CTransport::SetState(TransportState state)
{
    m_window.SetTransportState(state);
    m_engine.SetTransportStateCopy(state);
}

} // namespace tesmira::transport
