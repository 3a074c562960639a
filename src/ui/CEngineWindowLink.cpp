/*
 * Hands the processing flags, the transport state and a position in frames on to m_engine; nothing
 * is checked or remembered here, and none of these calls starts or stops it.
 */
#include "CEngineWindowLink.h"

#include "audio/CRecUtilAudio.h"

namespace tesmira::ui
{

void CEngineWindowLink::SetFlags(bool applyAGC, bool applyNR, bool applyAlgsAtRecordingTime, bool loopPlayback)
{
    m_engine.SetApplyAGC(applyAGC);
    m_engine.SetApplyNR(applyNR);
    m_engine.SetApplyAlgsAtRecordingTime(applyAlgsAtRecordingTime);
    m_engine.SetLoopPlayback(loopPlayback);
}

void CEngineWindowLink::SetTransportStateCopy(int state)
{
    m_engine.SetTransportState(state);
}

void CEngineWindowLink::StorePosition(int frames)
{
    m_engine.Position().Store(frames);
}

} // namespace tesmira::ui
