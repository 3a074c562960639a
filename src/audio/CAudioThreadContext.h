#pragma once
// Everything one run of an audio thread works with, fixed by the engine before the thread is
// released. Each run has its own run flag, so a thread that outlived its stop never mistakes the
// flag of the next run for its own; the file objects are shared, so the engine can let go of them
// (or replace them) while such a thread still finishes with them.

#include "audio/CEndReports.h"
#include "audio/CEngineShared.h"
#include "audio/CWaveFileReader.h"
#include "audio/CWaveFileWriter.h"
#include "audio/GrowingWave.h"
#include "platform/AutoResetEvent.h"
#include "platform/IWaveDeviceService.h"
#include "platform/ThreadSafety.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tesmira::audio
{

struct CAudioThreadContext
{
    // Set by the engine before the thread is released and cleared by the engine's Stop.
    std::atomic<bool> m_bRun{false};
    // Set by the thread when its work is done, just before its last post (the run's end), or before
    // a box that is all it has left to do (MarkOnlyABoxLeft): from then on nobody needs to wait for
    // it, even before the thread itself has quite ended.
    std::atomic<bool> m_bWorkDone{false};
    // The thread's exit code, set with m_bWorkDone (before the thread itself has ended); -1 until then.
    std::atomic<int> m_iExitCode{-1};
    // Capture: set with m_bWorkDone when the recording's file took sound. A run that took none (the
    // file could not be cut, the device never delivered) made no take to ask about.
    std::atomic<bool> m_bSoundRecorded{false};
    std::shared_ptr<CEngineShared> m_pShared;
    platform::IWaveDeviceService* m_pDevices = nullptr;
    int m_iDeviceId = -1;
    // Capture: the playback device whose sound (the far end of a call) is mixed into the recording;
    // -1 records the capture device alone.
    int m_iFarEndDeviceId = -1;
    // Capture: the product names the devices were found by (the far end's empty without one).
    std::string m_strDeviceName;
    std::string m_strFarEndDeviceName;
    // Capture: how long to wait for a device that went away to come back (0: the usual patience).
    std::chrono::milliseconds m_deviceReturnPatience{0};
    std::uint32_t m_nSampleRate = 16000;
    std::uint16_t m_nChannels = 1;
    // The recording's path (capture) or the played file's path (playback), for messages.
    std::string m_strFile;
    // The recording's writer (capture) or the opened playback file (playback).
    std::shared_ptr<CWaveFileWriter> m_pWriter;
    std::shared_ptr<CWaveFileReader> m_pReader;
    // Playback: set while the file is still being written (a decoding under way); null otherwise.
    std::shared_ptr<GrowingWave> m_pGrowing;

    // Capture: the take is marked unanswered beside the file before the file is cut (CUnansweredTake).
    bool m_bMarkTake = false;
    // Capture: the most sound the write-behind may hold while the disk does not keep up, and what
    // runs before each of its writes (null: nothing; tests hold the disk with it).
    std::size_t m_nWriteBehindBytes = 0;
    std::function<void()> m_beforeDiskWrite;

    // What the thread has to tell the user when its run ends (the engine shows it after Stop).
    CEndReports m_reports;

    [[nodiscard]] bool Running() const { return m_bRun.load(); }

    // The thread's work is done (see m_bWorkDone).
    void MarkWorkDone(int exitCode)
    {
        m_iExitCode.store(exitCode);
        m_bWorkDone.store(true);
    }
    // The thread's work is done but for a box it is about to show, which may stay up as long as the
    // user leaves it: nobody waits for the thread's end then.
    void MarkOnlyABoxLeft(int exitCode)
    {
        m_bOnlyABoxLeft.store(true);
        MarkWorkDone(exitCode);
    }
    std::atomic<bool> m_bOnlyABoxLeft{false};

    // Clears the run flag and wakes the thread if it is waiting for its device, so a Stop is seen at
    // once and not only when the device next finishes a block (a stalled device finishes none).
    void RequestStop()
    {
        m_bRun.store(false);
        Wake();
    }

    // Wakes the thread if it is waiting for its device or idling (the transport state changed).
    void Wake()
    {
        platform::MutexLock lock(m_wakeMutex);
        if (m_pWakeEvent != nullptr)
            m_pWakeEvent->Set();
    }

    // The event the thread waits on for its device's blocks while it has one (null: none). The
    // thread clears it before that event goes away.
    void SetWakeEvent(platform::AutoResetEvent* event)
    {
        platform::MutexLock lock(m_wakeMutex);
        m_pWakeEvent = event;
    }

private:
    platform::Mutex m_wakeMutex;
    platform::AutoResetEvent* m_pWakeEvent GUARDED_BY(m_wakeMutex) = nullptr;
};

// While it lives, the engine's Stop (and a change of the transport state) wakes an audio thread
// through its device's completion event, so the wait for a block and the idle wait of a pause end
// at once.
class StopWakesTheWait
{
public:
    StopWakesTheWait(CAudioThreadContext& run, platform::AutoResetEvent& deviceEvent) : m_run(run)
    {
        m_run.SetWakeEvent(&deviceEvent);
    }
    ~StopWakesTheWait() { m_run.SetWakeEvent(nullptr); }
    StopWakesTheWait(const StopWakesTheWait&) = delete;
    StopWakesTheWait& operator=(const StopWakesTheWait&) = delete;

private:
    CAudioThreadContext& m_run;
};

} // namespace tesmira::audio
