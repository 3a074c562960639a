#pragma once
// Everything one run of an audio thread works with, fixed by the engine before the thread is
// released. Each run has its own run flag, so a thread that outlived its stop never mistakes the
// flag of the next run for its own; the file objects are shared, so the engine can let go of them
// (or replace them) while such a thread still finishes with them.

#include "audio/CEngineShared.h"
#include "audio/CWaveFileReader.h"
#include "audio/CWaveFileWriter.h"
#include "platform/AutoResetEvent.h"
#include "platform/IWaveDeviceService.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace tesmira::audio
{

struct CAudioThreadContext
{
    // Set by the engine before the thread is released and cleared by the engine's Stop; the thread
    // itself clears it only when its device fails for good (the engine's threads are then stopped).
    std::atomic<bool> m_bRun{false};
    std::shared_ptr<CEngineShared> m_pShared;
    platform::IWaveDeviceService* m_pDevices = nullptr;
    int m_iDeviceId = -1;
    std::uint32_t m_nSampleRate = 16000;
    std::uint16_t m_nChannels = 1;
    // The recording's path (capture) or the played file's path (playback), for messages.
    std::string m_strFile;
    // The recording's writer (capture) or the opened playback file (playback).
    std::shared_ptr<CWaveFileWriter> m_pWriter;
    std::shared_ptr<CWaveFileReader> m_pReader;

    // Who tells the user that the recording file could not be finished once the run flag was
    // cleared. While the engine waits for the thread on the window's thread, a box raised by the
    // thread would wait for that window in turn: the thread leaves the report to the engine then,
    // and reports itself only once the engine has stopped waiting. Each side moves the value away
    // from kFinishWaiting; whoever fails to do so reports.
    static constexpr int kFinishWaiting = 0;
    static constexpr int kFinishEngineDone = 1;  // the engine has stopped waiting
    static constexpr int kFinishFailed = 2;      // the thread could not finish the file
    std::atomic<int> m_iFinishReport{kFinishWaiting};

    bool Running() const { return m_bRun.load(); }

    // Clears the run flag and wakes the thread if it is waiting for its device, so a Stop is seen at
    // once and not only when the device next finishes a block (a stalled device finishes none).
    void RequestStop()
    {
        m_bRun.store(false);
        const std::lock_guard lock(m_wakeMutex);
        if (m_pWakeEvent != nullptr)
            m_pWakeEvent->Set();
    }

    // The event the thread waits on for its device's blocks while it has one (null: none). The
    // thread clears it before that event goes away.
    void SetWakeEvent(platform::AutoResetEvent* event)
    {
        const std::lock_guard lock(m_wakeMutex);
        m_pWakeEvent = event;
    }

private:
    std::mutex m_wakeMutex;
    platform::AutoResetEvent* m_pWakeEvent = nullptr;
};

} // namespace tesmira::audio
