#include "MicrophoneThread.h"

#include "audio/BlockSize.h"
#include "audio/CaptureBlockWait.h"
#include "audio/CWaveInDevice.h"
#include "audio/EngineTexts.h"
#include "audio/RecordingFailureText.h"
#include "audio/TextFormat.h"
#include "enhance/COlvekAlg.h"
#include "platform/DebugOutput.h"
#include "platform/IPrompt.h"

#include <chrono>
#include <cstdint>
#include <thread>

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

// While it lives, the engine's Stop wakes this thread through the device's completion event: the
// block wait (three waits of 1000 ms) then ends at once, without waking every few milliseconds to
// look at the run flag. A device the backend reports lost signals the same event.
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
    const StopWakesTheWait stopWakes(*run, device);

    // The file was only opened: it is cut (or kept, when new) only once the device records.
    if (!device.Open(format))
    {
        writer.Abandon();
        ShowMessage(FormatWithNumber(text::kUnableToOpenRecordDevice, run->m_iDeviceId), caption::kMicrophoneThread,
                    PromptIcon::Error);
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
    device.ResetEvent();
    device.Start();

    int ringIndex = 0;
    std::int64_t samplesTaken = 0;
    while (run->Running())
    {
        if (shared.m_iTransportState.load() != kStateRecording)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(kIdleSleepMs));
            continue;
        }

        CWaveBlock& block = *device.GetBlock(ringIndex);
        const CaptureBlockState taken =
            WaitForCaptureBlock(device, ringIndex, [&run] { return run->Running(); }).state;
        if (taken == CaptureBlockState::GaveUp || taken == CaptureBlockState::DeviceLost)
        {
            // Blocks complete in ring order: a lost device has had every block it finished taken.
            // The device stopped delivering. The file is finished now with everything taken so far,
            // so a copy saved after the user's Stop holds the whole recording.
            EndDevice(device);
            const bool finished = writer.Close();
            ShowMessage(text::kUnableToOpenMicrophone, text::kTesmiraRecording, PromptIcon::Error);
            if (!finished)
                ShowMessage(RecordingWriteFailureText(run->m_strFile, writer), caption::kMicrophoneThread,
                            PromptIcon::Error);
            // The engine's threads are stopped (this is the only one); no stop request is posted:
            // the window stays in its recording state until the user presses Stop.
            run->m_bRun.store(false);
            return kCaptureExitNoBlocks;
        }
        if (taken == CaptureBlockState::Stopped || !run->Running())
            break;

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

        if (bytes > 0 && writer.Write(block.GetData(), bytes) < 0)
        {
            // The file takes no more data (disk full, file size limit, I/O error). Recording on would
            // silently lose everything from here: finish the file with what it holds, tell the user
            // once and ask the window to stop, as for a device that fails.
            EndDevice(device);
            writer.Close();
            ShowMessage(RecordingWriteFailureText(run->m_strFile, writer), caption::kMicrophoneThread,
                        PromptIcon::Error);
            shared.m_notify.PostStopRequest(kStopRequestCapture);
            return kCaptureExitWriteFailed;
        }

        const auto elapsed = static_cast<float>(static_cast<double>(samplesTaken) / run->m_nSampleRate);
        shared.m_fElapsedSeconds.store(elapsed);

        BlockArrivedNotice notice;
        notice.bytes.assign(block.GetData(), block.GetData() + bytes);
        notice.elapsedSeconds = elapsed;
        shared.m_notify.PostBlockArrived(std::move(notice));

        device.PrepareBlock(block);
        device.AddBlock(block);
        ringIndex = CWaveBlockRing::NextIndex(ringIndex, device.GetCount());
    }

    EndDevice(device);
    // The last block, the final sizes and the sync to disk can fail too (a disk that fills up just
    // now): that is a failed recording like any other.
    const bool finished = writer.Close();
    platform::OutputDebugText(text::kExitingMicrophoneThread);
    if (finished)
        return kCaptureExitNormal;
    int waiting = CAudioThreadContext::kFinishWaiting;
    if (!run->m_iFinishReport.compare_exchange_strong(waiting, CAudioThreadContext::kFinishFailed))
        ShowMessage(RecordingWriteFailureText(run->m_strFile, writer), caption::kMicrophoneThread, PromptIcon::Error);
    return kCaptureExitWriteFailed;
}

} // namespace tesmira::audio
