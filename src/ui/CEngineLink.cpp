/*
 * Forwards the calls of both interfaces to one engine held by reference and keeps no state of its
 * own, so the engine must outlive the link.
 */
#include "CEngineLink.h"

#include "audio/CRecUtilAudio.h"

namespace tesmira::ui
{

bool CEngineLink::Start(audio::IEngineNotify* window)
{
    return m_engine.Start(window);
}

void CEngineLink::Stop()
{
    // False leaves the thread's messages for the user unshown, so ShowReports has to follow.
    m_engine.Stop(false);
}

void CEngineLink::RequestStop()
{
    m_engine.RequestStop();
}

bool CEngineLink::HasStopped() const
{
    return m_engine.HasStopped();
}

bool CEngineLink::RecordingMade() const
{
    return m_engine.RecordingMade();
}

std::optional<audio::TakeLook> CEngineLink::UnansweredTake()
{
    return m_engine.UnansweredTake();
}

void CEngineLink::AnswerTake()
{
    m_engine.AnswerTake();
}

void CEngineLink::ShowReports()
{
    m_engine.ShowReports();
}

float CEngineLink::ElapsedSeconds() const
{
    return m_engine.ElapsedSeconds();
}

void CEngineLink::SetElapsedSeconds(float seconds)
{
    m_engine.SetElapsedSeconds(seconds);
}

void CEngineLink::SetFlags(bool applyAGC, bool applyNR, bool applyAlgsAtRecordingTime, bool loopPlayback)
{
    // Four separate calls, not one step: a thread reading between them can meet the new AGC flag
    // with the old loop flag.
    m_engine.SetApplyAGC(applyAGC);
    m_engine.SetApplyNR(applyNR);
    m_engine.SetApplyAlgsAtRecordingTime(applyAlgsAtRecordingTime);
    m_engine.SetLoopPlayback(loopPlayback);
}

void CEngineLink::StorePosition(int frames)
{
    // The same position object is handed to CTransportWindowLink.
    m_engine.Position().Store(frames);
}

void CEngineLink::SetTransportStateCopy(platform::TransportState state)
{
    m_engine.SetTransportState(state);
}

void CEngineLink::SetGrowingPlayback(std::shared_ptr<audio::GrowingWave> growing)
{
    // Moved on, so the link keeps no share in the wave.
    m_engine.SetGrowingPlayback(std::move(growing));
}

} // namespace tesmira::ui
