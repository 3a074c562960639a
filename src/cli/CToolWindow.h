#pragma once
// The tool's stand-in for the main window during `record` and `play`: it takes the engine's two
// messages on the audio thread (without ever waiting), remembers a stop request, and ends a
// recording at an exact length by pausing the transport right after the block that reaches it. While
// recording it also keeps the level of the last block for the terminal's meter.

#include "audio/CRecUtilAudio.h"
#include "audio/IEngineNotify.h"

#include <atomic>
#include <functional>
#include <optional>

namespace tesmira::cli
{

class CToolWindow final : public audio::IEngineNotify
{
public:
    // `secondsLimit` > 0: once the engine's elapsed time reaches it, the transport is paused so no
    // further block reaches the file, and LimitReached() turns true.
    CToolWindow(audio::CRecUtilAudio& engine, double secondsLimit) : m_engine(engine), m_dLimit(secondsLimit)
    {
    }

    void PostStopRequest() override;
    void PostBlockArrived(audio::BlockArrivedNotice notice) override;
    void PostRunEnded() override;

    // Called (on the audio thread, never waiting) whenever the one who runs the transport has
    // something to look at: a stop request, the time limit, the run's end, and with `everyBlock` each
    // block. Set before the engine starts.
    void SetWake(std::function<void()> wake, bool everyBlock)
    {
        m_wake = std::move(wake);
        m_bWakeEveryBlock = everyBlock;
    }

    // Measure the level of every block (a recording's blocks are 16-bit; a playback's need not be).
    void SetMeasureLevel(bool on) { m_bMeasureLevel.store(on); }
    // The peak of the last block in dBFS; nullopt before the first block and for silence.
    std::optional<double> LevelDbfs() const;

    [[nodiscard]] bool StopRequested() const { return m_bStopRequested.load(); }
    [[nodiscard]] bool LimitReached() const { return m_bLimitReached.load(); }
    // The audio thread has done its work and posts nothing more.
    [[nodiscard]] bool RunEnded() const { return m_bRunEnded.load(); }
    float Elapsed() const { return m_fElapsed.load(); }

private:
    audio::CRecUtilAudio& m_engine;
    const double m_dLimit;
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<bool> m_bLimitReached{false};
    std::atomic<bool> m_bRunEnded{false};
    std::function<void()> m_wake;
    bool m_bWakeEveryBlock = false;
    std::atomic<float> m_fElapsed{0.0f};
    std::atomic<bool> m_bMeasureLevel{false};
    std::atomic<bool> m_bHasLevel{false};
    std::atomic<double> m_dLevelDbfs{0.0};
};

} // namespace tesmira::cli
