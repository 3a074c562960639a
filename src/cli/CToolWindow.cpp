#include "CToolWindow.h"

#include "audio/CEngineShared.h"
#include "cli/ProgressLine.h"

namespace tesmira::cli
{

std::optional<double> CToolWindow::LevelDbfs() const
{
    // Read without a lock: a level torn between two blocks is still the level of one of them.
    if (!m_bHasLevel.load())
        return std::nullopt;
    return m_dLevelDbfs.load();
}

void CToolWindow::PostStopRequest()
{
    m_bStopRequested.store(true);
    if (m_wake)
        m_wake();
}

void CToolWindow::PostRunEnded()
{
    m_bRunEnded.store(true);
    if (m_wake)
        m_wake();
}

void CToolWindow::PostBlockArrived(audio::BlockArrivedNotice notice)
{
    m_fElapsed.store(notice.elapsedSeconds);
    if (m_bMeasureLevel.load())
    {
        const std::optional<double> level = PeakDbfs(notice.bytes.data(), notice.bytes.size());
        m_dLevelDbfs.store(level.value_or(0.0));
        m_bHasLevel.store(level.has_value());
    }
    // Runs on the capture thread before it takes its next block: pausing here means the file ends
    // with exactly the block that reached the limit.
    if (m_dLimit > 0.0 && notice.elapsedSeconds >= m_dLimit && !m_bLimitReached.load())
    {
        m_engine.SetTransportState(platform::TransportState::PauseRecording);
        m_bLimitReached.store(true);
        if (m_wake)
            m_wake();
        return;
    }
    if (m_bWakeEveryBlock && m_wake)
        m_wake();
}

} // namespace tesmira::cli
