#include "CToolWindow.h"

#include "audio/CEngineShared.h"

namespace tesmira::cli
{

void CToolWindow::PostStopRequest(int wParam)
{
    m_iStopWParam.store(wParam);
    m_bStopRequested.store(true);
}

void CToolWindow::PostBlockArrived(audio::BlockArrivedNotice notice)
{
    m_fElapsed.store(notice.elapsedSeconds);
    // Runs on the capture thread before it takes its next block: pausing here means the file ends
    // with exactly the block that reached the limit.
    if (m_dLimit > 0.0 && notice.elapsedSeconds >= m_dLimit && !m_bLimitReached.load())
    {
        m_engine.SetTransportState(audio::kStatePauseRecording);
        m_bLimitReached.store(true);
    }
}

} // namespace tesmira::cli
