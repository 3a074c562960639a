#include "MicrophoneThread.h"

#include "audio/BlockSize.h"
#include "audio/CaptureBlockWait.h"
#include "audio/CWaveInDevice.h"
#include "audio/CWriteBehind.h"
#include "audio/DeviceLossText.h"
#include "audio/EngineTexts.h"
#include "audio/RecordingFailureText.h"
#include "audio/TextFormat.h"
#include "enhance/COlvekAlg.h"
#include "platform/DebugOutput.h"
#include "platform/IPrompt.h"

#include <cstdint>
#include <string>

namespace tesmira::audio
{
namespace
{
using platform::PromptIcon;
using platform::ShowMessage;

void EndDevice(CWaveInDevice& device)
{
    device.Stop();
    device.Reset();
    device.Close();
}

// While it lives, the engine's Stop (and a change of the transport state) wakes this thread through
// the device's completion event: the block wait, or the idle wait of a pause, then ends at once,
// without waking every few milliseconds to look at the run flag. A device the backend reports lost
// signals the same event.
class StopWakesTheWait
{
public:
    StopWakesTheWait(CAudioThreadContext& run, CWaveInDevice& device) : m_run(run)
    {
        m_run.SetWakeEvent(&device.Event());
    }
    ~StopWakesTheWait() { m_run.SetWakeEvent(nullptr); }
    StopWakesTheWait(const StopWakesTheWait&) = delete;
    StopWakesTheWait& operator=(const StopWakesTheWait&) = delete;

private:
    CAudioThreadContext& m_run;
};
} // namespace

int MicrophoneThread(std::shared_ptr<CAudioThreadContext> run)
{
    if (run == nullptr || run->m_pWriter == nullptr || run->m_pShared == nullptr || run->m_pDevices == nullptr)
        return kCaptureExitNoContext;
    CEngineShared& shared = *run->m_pShared;
    CWaveFileWriter& writer = *run->m_pWriter;

    enhance::COlvekAlg algorithm(run->m_nSampleRate, 16, 0);
    const int blockSize = BlockSizeForRate(run->m_nSampleRate);
    const PcmFormat format(run->m_nChannels, run->m_nSampleRate, 16);

    CWaveInDevice device(*run->m_pDevices);
    device.SetCount(kCaptureBlockCount);
    device.SetFormat(format, blockSize);
    device.SetDeviceId(run->m_iDeviceId);
    device.SetFarEndDeviceId(run->m_iFarEndDeviceId);
    const StopWakesTheWait stopWakes(*run, device);

    // The file was only opened: it is cut (or kept, when new) only once the device records.
    if (!device.Open(format))
    {
        writer.Abandon();
        // A sound server that does not answer is said as such: the device is most likely there.
        const std::string unavailable = run->m_pDevices->Unavailable();
        ShowMessage(!unavailable.empty()             ? unavailable
                    : run->m_iFarEndDeviceId >= 0 ? std::string(text::kUnableToOpenWithFarEnd)
                                                  : FormatWithNumber(text::kUnableToOpenRecordDevice, run->m_iDeviceId),
                    caption::kMicrophoneThread, PromptIcon::Error);
        shared.m_notify.PostStopRequest(kStopRequestCapture);
        return kCaptureExitOpenFailed;
    }
    if (!device.QueueAll())
    {
        writer.Abandon();
        ShowMessage(text::kUnableToCreateRecordQueue, caption::kMicrophoneThread, PromptIcon::Error);
        shared.m_notify.PostStopRequest(kStopRequestCapture);
        return kCaptureExitQueueFailed; // the wrapper's destructor resets and closes the device
    }
    if (!writer.Begin())
    {
        EndDevice(device);
        ShowMessage(RecordingWriteFailureText(run->m_strFile, writer), caption::kMicrophoneThread, PromptIcon::Error);
        shared.m_notify.PostStopRequest(kStopRequestCapture);
        return kCaptureExitWriteFailed;
    }
    CWriteBehind disk(writer,
                      run->m_nWriteBehindBytes != 0 ? run->m_nWriteBehindBytes : CWriteBehind::DefaultLimitBytes(format),
                      run->m_beforeDiskWrite, CWriteBehind::DefaultWakeBytes(format));
    const auto report = [&run](std::string text, const char* caption) {
        run->m_reports.Add(platform::PromptRequest{std::move(text), caption, PromptIcon::Error});
    };
    const auto reportLostSound = [&] {
        if (disk.LostBytes() > 0)
            report(SoundLostText(disk.LostBytes(), format.nAvgBytesPerSec, run->m_strFile), text::kTesmiraRecording);
    };

    device.ResetEvent();
    device.Start();
    bool deviceRecording = true;
    const int patienceMs = device.PatienceMs();
    const int patientWaits = TimedOutWaitsForPatience(patienceMs);
    const auto recording = [&run, &shared] {
        return run->Running() && shared.m_iTransportState.load() == kStateRecording;
    };

    int ringIndex = 0;
    std::int64_t samplesTaken = 0;
    // The device went away or fell silent. Blocks complete in ring order: while recording, every
    // block it finished has been taken. The file is finished now with everything taken, and the
    // window is asked to stop: it leaves its recording state at once and asks whether to save the
    // recording, after the engine has shown why it ended.
    const auto endOnItsOwn = [&] {
        const platform::DeviceLoss loss = device.Loss();
        EndDevice(device);
        disk.Finish();
        const bool finished = writer.Close();
        report(CaptureEndText(loss, patienceMs, samplesTaken > 0), text::kTesmiraRecording);
        if (!finished)
            report(RecordingWriteFailureText(run->m_strFile, writer), caption::kMicrophoneThread);
        reportLostSound();
        shared.m_notify.PostStopRequest(kStopRequestCapture);
        return kCaptureExitNoBlocks;
    };
    // The file takes no more data (disk full, file size limit, I/O error). Recording on would
    // silently lose everything from here: finish the file with what it holds, tell the user once and
    // ask the window to stop, as for a device that fails.
    const auto endOnRefusedWrite = [&] {
        EndDevice(device);
        disk.Finish();
        writer.Close();
        ShowMessage(RecordingWriteFailureText(run->m_strFile, writer), caption::kMicrophoneThread, PromptIcon::Error);
        shared.m_notify.PostStopRequest(kStopRequestCapture);
        return kCaptureExitWriteFailed;
    };
    // Takes the finished block at the ring index into the recording: enhanced when asked, handed to
    // the disk, counted in the elapsed time, announced to the window, then queued again. False when
    // the file refused it.
    const auto takeBlock = [&] {
        CWaveBlock& block = *device.GetBlock(ringIndex);
        device.ReleaseBlock(block);
        const std::uint32_t bytes = block.GetBytesRecorded();
        const std::uint32_t samples = bytes / 2;
        samplesTaken += samples;
        auto* pcm = reinterpret_cast<std::int16_t*>(block.GetData());

        if (shared.m_bApplyAlgsAtRecordingTime.load())
        {
            const bool agc = shared.m_bApplyAGC.load();
            if (agc || shared.m_bApplyNR.load())
                algorithm.Apply(pcm, samples, agc);
        }
        if (!disk.Put(block.GetData(), bytes))
            return false;

        const auto elapsed = static_cast<float>(static_cast<double>(samplesTaken) / run->m_nSampleRate);
        shared.m_fElapsedSeconds.store(elapsed);
        BlockArrivedNotice notice;
        notice.bytes.assign(block.GetData(), block.GetData() + bytes);
        notice.elapsedSeconds = elapsed;
        shared.m_notify.PostBlockArrived(std::move(notice));

        device.PrepareBlock(block);
        device.AddBlock(block);
        ringIndex = CWaveBlockRing::NextIndex(ringIndex, device.GetCount());
        return true;
    };

    while (run->Running())
    {
        if (shared.m_iTransportState.load() != kStateRecording)
        {
            // Paused: the device takes no sound until the recording resumes. What it finished before
            // the pause (Stop hands back the block being filled with what it holds) is sound from
            // before the pause: it is taken first on resuming. A Stop during the pause leaves it, as
            // any Stop leaves the blocks it finds finished, so a pause right after a block (the
            // tool's time limit) ends the file with exactly that block. The engine wakes the wait
            // below when the transport state changes.
            if (deviceRecording)
            {
                device.Stop();
                deviceRecording = false;
            }
            device.WaitForEvent(kIdleSleepMs);
            // Unplugged while paused: the recording ends now, not only when the user resumes.
            if (run->Running() && device.IsLost())
                return endOnItsOwn();
            continue;
        }
        if (!deviceRecording)
        {
            device.Start();
            deviceRecording = true;
        }

        const CaptureBlockState taken =
            WaitForCaptureBlock(device, ringIndex, recording, kCaptureWaitMs, patientWaits).state;
        if (taken == CaptureBlockState::GaveUp || taken == CaptureBlockState::DeviceLost)
            return endOnItsOwn();
        if (taken == CaptureBlockState::Stopped || !run->Running())
            continue; // paused or stopped during the wait: the top of the loop sees which
        if (!takeBlock())
            return endOnRefusedWrite();
    }

    EndDevice(device);
    // The write-behind may still hold sound for a slow disk: all of it goes into the file first.
    disk.Finish();
    // The last block, the final sizes and the sync to disk can fail too (a disk that fills up just
    // now): that is a failed recording like any other. The engine shows it after its Stop.
    const bool finished = writer.Close();
    platform::OutputDebugText(text::kExitingMicrophoneThread);
    if (!finished)
    {
        report(RecordingWriteFailureText(run->m_strFile, writer), caption::kMicrophoneThread);
        return kCaptureExitWriteFailed;
    }
    if (disk.LostBytes() > 0)
    {
        reportLostSound();
        return kCaptureExitSoundLost;
    }
    return kCaptureExitNormal;
}

} // namespace tesmira::audio
