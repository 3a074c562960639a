#include "MicrophoneThread.h"

#include "audio/BlockSize.h"
#include "audio/CaptureBlockWait.h"
#include "audio/CWaveInDevice.h"
#include "audio/CUnansweredTake.h"
#include "audio/CWriteBehind.h"
#include "audio/DeviceLossText.h"
#include "audio/DeviceReturn.h"
#include "audio/EngineTexts.h"
#include "audio/RecordingFailureText.h"
#include "audio/TextFormat.h"
#include "enhance/COlvekAlg.h"
#include "platform/DebugOutput.h"
#include "platform/IPrompt.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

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
// The run ends before it recorded anything. The window is asked to stop and knows that nothing of
// this thread is left to wait for; only then does the box say why: shown first, it would hold the
// window in its recording state until the user had answered it.
int EndBeforeRecording(CAudioThreadContext& run, int exitCode, const std::string& text)
{
    run.MarkOnlyABoxLeft(exitCode);
    run.m_pShared->m_notify.PostStopRequest();
    ShowMessage(text, caption::kMicrophoneThread, PromptIcon::Error);
    return exitCode;
}

// From here until the user answers for it the take is unanswered: said on the disk before the file
// that holds the last take is cut, so no crash in between can lose that take unasked. A marker that
// cannot be written does not keep the meeting from being recorded.
void MarkTakeBegun(const std::string& file)
{
    std::error_code error;
    if (!CUnansweredTake(file).MarkBegun(std::time(nullptr), error))
        platform::OutputDebugText("Unable to mark the take unanswered beside " + file + ": " + error.message() +
                                  "\n");
}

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
    const StopWakesTheWait stopWakes(*run, device.Event());

    // The file was only opened: it is cut (or kept, when new) only once the device records.
    if (!device.Open(format))
    {
        writer.Abandon();
        // A sound server that does not answer is said as such: the device is most likely there.
        const std::string unavailable = run->m_pDevices->Unavailable();
        const std::string why = !unavailable.empty() ? unavailable
                                : run->m_iFarEndDeviceId >= 0
                                    ? std::string(text::kUnableToOpenWithFarEnd)
                                    : FormatWithNumber(text::kUnableToOpenRecordDevice, run->m_iDeviceId);
        return EndBeforeRecording(*run, kCaptureExitOpenFailed, why);
    }
    if (!device.QueueAll())
    {
        writer.Abandon();
        EndDevice(device);
        return EndBeforeRecording(*run, kCaptureExitQueueFailed, text::kUnableToCreateRecordQueue);
    }
    if (run->m_bMarkTake)
        MarkTakeBegun(run->m_strFile);
    if (!writer.Begin())
    {
        EndDevice(device);
        return EndBeforeRecording(*run, kCaptureExitWriteFailed,
                                  RecordingWriteFailureText(run->m_strFile, writer));
    }
    CWriteBehind disk(writer,
                      run->m_nWriteBehindBytes != 0 ? run->m_nWriteBehindBytes : CWriteBehind::DefaultLimitBytes(format),
                      run->m_beforeDiskWrite, CWriteBehind::DefaultWakeBytes(format));
    const auto report = [&run](std::string text, const char* caption,
                               PromptIcon icon = PromptIcon::Error) {
        run->m_reports.Add(platform::PromptRequest{std::move(text), caption, icon});
    };
    const auto reportLostSound = [&] {
        if (disk.LostBytes() > 0)
            report(SoundLostText(disk.LostBytes(), format.nAvgBytesPerSec, run->m_strFile), text::kTesmiraRecording);
    };
    // The times the device was away and the recording went on (its own, and those a sound server's
    // suspended source filled with silence itself).
    platform::SilencedStretches away;
    const bool farEnd = run->m_iFarEndDeviceId >= 0;
    const auto reportAway = [&] {
        platform::SilencedStretches all = away;
        all += device.Silenced();
        if (all.count > 0)
            report(DeviceAwayText(all, run->m_nSampleRate, farEnd), text::kTesmiraRecording, PromptIcon::Warning);
    };

    device.ResetEvent();
    // A device that does not start delivers nothing: the capture wait's patience ends the recording.
    (void)device.Start();
    bool deviceRecording = true;
    const int patienceMs = device.PatienceMs();
    const int patientWaits = TimedOutWaitsForPatience(patienceMs);
    const auto recording = [&run, &shared]
    { return run->Running() && shared.m_transportState.load() == TransportState::Recording; };
    const auto returnPatience =
        run->m_deviceReturnPatience.count() > 0 ? run->m_deviceReturnPatience : kDeviceReturnPatience;
    // The time away is written from this block of silence, made once.
    const std::vector<char> silence(static_cast<std::size_t>(blockSize), 0);

    int ringIndex = 0;
    std::int64_t samplesTaken = 0;
    // Which blocks the device holds: one it refused back (it went away) still says done with the
    // bytes already taken.
    std::array<bool, kCaptureBlockCount> held{};
    held.fill(true);
    // Where the device's sound stands on the clock: when it last started, and the samples taken before
    // its first sound since then.
    CaptureClock::time_point deviceStartedAt = CaptureClock::now();
    std::int64_t samplesBeforeStart = 0;
    // The blocks the device finished before it starts again are sound from before (a pause): they
    // are not part of what it delivers from the start on.
    const auto startDevice = [&] {
        std::int64_t finishedBefore = 0;
        for (int i = 0; i < device.GetCount(); ++i)
        {
            const int index = (ringIndex + i) % device.GetCount();
            const CWaveBlock* block = device.GetBlock(index);
            if (block == nullptr || !held[static_cast<std::size_t>(index)] || !block->IsDone())
                break;
            finishedBefore += block->GetBytesRecorded() / 2;
        }
        (void)device.Start(); // as at the first start: the patience catches a device that stays still
        deviceRecording = true;
        deviceStartedAt = CaptureClock::now();
        samplesBeforeStart = samplesTaken + finishedBefore;
    };

    // The device went away or fell silent, and does not come back. Blocks complete in ring order:
    // while recording, every block it finished has been taken. The file is finished now with
    // everything taken, and the window is asked to stop (unless it is stopping already): it leaves its
    // recording state at once and asks whether to save the recording, after the engine has shown why
    // it ended.
    const auto endOnItsOwn = [&](platform::DeviceLoss loss) {
        EndDevice(device);
        disk.Finish();
        const bool finished = writer.Close();
        report(CaptureEndText(loss, patienceMs, samplesTaken > 0), text::kTesmiraRecording);
        if (!finished)
            report(RecordingWriteFailureText(run->m_strFile, writer), caption::kMicrophoneThread);
        reportAway();
        reportLostSound();
        if (run->Running())
            shared.m_notify.PostStopRequest();
        return kCaptureExitNoBlocks;
    };
    // The file takes no more data (disk full, file size limit, I/O error). Recording on would
    // silently lose everything from here: finish the file with what it holds, ask the window to stop
    // and tell the user once, as for a device that fails: after the Stop, before the save question,
    // so the window is not held in its recording state while the box is up.
    const auto endOnRefusedWrite = [&] {
        EndDevice(device);
        disk.Finish();
        // The file has already failed; the box below says so whatever its finishing gives.
        (void)writer.Close();
        report(RecordingWriteFailureText(run->m_strFile, writer), caption::kMicrophoneThread);
        reportAway();
        if (run->Running())
            shared.m_notify.PostStopRequest();
        return kCaptureExitWriteFailed;
    };
    // Hands `bytes` of sound to the disk, counts them in the elapsed time and announces them to the
    // window. False when the file refused them.
    const auto record = [&](const char* data, std::uint32_t bytes) {
        if (!disk.Put(data, bytes))
            return false;
        samplesTaken += bytes / 2;
        const auto elapsed = static_cast<float>(static_cast<double>(samplesTaken) / run->m_nSampleRate);
        shared.m_fElapsedSeconds.store(elapsed);
        BlockArrivedNotice notice;
        notice.bytes.assign(data, data + bytes);
        notice.elapsedSeconds = elapsed;
        shared.m_notify.PostBlockArrived(std::move(notice));
        return true;
    };
    // A finished block taken back from the device, enhanced when asked, into the recording.
    const auto recordBlock = [&](CWaveBlock& block) {
        device.ReleaseBlock(block);
        const std::uint32_t bytes = block.GetBytesRecorded();
        // A backend that counts more than the block holds would have the file take foreign memory.
        assert(bytes <= static_cast<std::uint32_t>(block.GetSize()));
        if (shared.m_bApplyAlgsAtRecordingTime.load())
        {
            const bool agc = shared.m_bApplyAGC.load();
            if (agc || shared.m_bApplyNR.load())
                algorithm.Apply(reinterpret_cast<std::int16_t*>(block.GetData()), bytes / 2, agc);
        }
        return record(block.GetData(), bytes);
    };
    // Takes the finished block at the ring index into the recording, then queues it again. False
    // when the file refused it.
    const auto takeBlock = [&] {
        CWaveBlock& block = *device.GetBlock(ringIndex);
        if (!recordBlock(block))
            return false;
        // A block the device did not take back is not queued either: AddBlock says so.
        (void)device.PrepareBlock(block);
        held[static_cast<std::size_t>(ringIndex)] = device.AddBlock(block);
        ringIndex = CWaveBlockRing::NextIndex(ringIndex, device.GetCount());
        return true;
    };
    // The device went away. What it finished before, and the block it was filling, go into the file
    // first; then the recording waits for a device of the same name. Back within the patience, it
    // goes on after silence as long as the recording time the device was away; otherwise the
    // recording ends as for any lost device. No exit code: the recording goes on.
    const auto rideThrough = [&]() -> std::optional<int> {
        const platform::DeviceLoss loss = device.Loss();
        if (!MayComeBack(loss))
            return endOnItsOwn(loss);
        const auto lossSeen = CaptureClock::now();
        device.Reset();
        for (int i = 0; i < device.GetCount(); ++i)
        {
            const int index = (ringIndex + i) % device.GetCount();
            CWaveBlock& block = *device.GetBlock(index);
            if (held[static_cast<std::size_t>(index)] && block.IsDone() && block.GetBytesRecorded() > 0 &&
                !recordBlock(block))
                return endOnRefusedWrite();
        }
        DeviceReturnWait wait;
        wait.running = [&run] { return run->Running(); };
        wait.recording = recording;
        wait.deviceName = run->m_strDeviceName;
        wait.farEndName = run->m_strFarEndDeviceName;
        wait.deadline = lossSeen + returnPatience;
        wait.wasRecording = deviceRecording;
        wait.soundEndedAt = SoundEndedAt(deviceStartedAt, static_cast<std::uint64_t>(samplesTaken - samplesBeforeStart),
                                         run->m_nSampleRate, lossSeen);
        device.Close();
        platform::OutputDebugText("capture device lost; waiting for \"" + wait.deviceName + "\" to come back\n");
        const DeviceReturnResult back = WaitForDeviceReturn(device, *run->m_pDevices, wait);
        if (!back.back)
            return endOnItsOwn(loss);

        const std::uint64_t frames = FramesIn(back.away, run->m_nSampleRate);
        for (std::uint64_t left = frames * format.nBlockAlign; left > 0;)
        {
            const auto bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, silence.size()));
            if (!record(silence.data(), bytes))
                return endOnRefusedWrite();
            left -= bytes;
        }
        if (frames > 0)
            away += platform::SilencedStretches{1, frames};
        platform::OutputDebugText("capture device back after " + std::to_string(frames) + " frames away\n");
        ringIndex = 0;
        held.fill(true);
        deviceRecording = back.started;
        deviceStartedAt = back.startedAt;
        samplesBeforeStart = samplesTaken;
        return std::nullopt;
    };

    while (run->Running())
    {
        if (shared.m_transportState.load() != TransportState::Recording)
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
            // Unplugged while paused: waited for now, not only when the user resumes.
            if (run->Running() && device.IsLost())
                if (const std::optional<int> ended = rideThrough())
                    return *ended;
            continue;
        }
        if (!deviceRecording)
            startDevice();

        const CaptureBlockState taken =
            WaitForCaptureBlock(device, ringIndex, recording, kCaptureWaitMs, patientWaits).state;
        if (taken == CaptureBlockState::GaveUp)
            return endOnItsOwn(device.Loss());
        if (taken == CaptureBlockState::DeviceLost)
        {
            if (const std::optional<int> ended = rideThrough())
                return *ended;
            continue;
        }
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
        report(RecordingWriteFailureText(run->m_strFile, writer), caption::kMicrophoneThread);
    reportAway();
    if (!finished)
        return kCaptureExitWriteFailed;
    if (disk.LostBytes() > 0)
    {
        reportLostSound();
        return kCaptureExitSoundLost;
    }
    return kCaptureExitNormal;
}

} // namespace tesmira::audio
