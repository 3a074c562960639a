#include "MicrophoneThread.h"

#include "audio/BlockSize.h"
#include "audio/CUnansweredTake.h"
#include "audio/CWaveInDevice.h"
#include "audio/CWriteBehind.h"
#include "audio/CaptureBlockWait.h"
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
#include <chrono>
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
        platform::OutputDebugText("Unable to mark the take unanswered beside " + file + ": " +
                                  error.message() + "\n");
}

// One recording on the capture thread, from the device opened to the file finished. The device
// records while the transport records and stops while it pauses; it may go away for a moment and
// come back. Every way out finishes the file with all that was taken and leaves what to tell the
// user in the run's reports.
class CaptureRun
{
public:
    explicit CaptureRun(CAudioThreadContext& run);

    CaptureRun(const CaptureRun&) = delete;
    CaptureRun& operator=(const CaptureRun&) = delete;

    // Opens the device with every block queued, then cuts (or keeps, when new) the file, which was
    // only opened. The thread's exit code when one of them fails: the window is then asked to stop
    // and told why.
    std::optional<int> Begin();
    // Records until the run flag is cleared, or until the device or the file ends the recording on
    // its own. The thread's exit code.
    int Record();

private:
    bool Recording() const;
    std::optional<int> WaitWhilePaused();
    void StartDevice();
    bool TakeBlock();
    bool RecordBlock(CWaveBlock& block);
    bool Put(const char* data, std::uint32_t bytes);
    std::optional<int> RideThrough();
    bool PutTimeAway(std::uint64_t frames);
    int EndOnItsOwn(platform::DeviceLoss loss);
    int EndOnRefusedWrite();
    int EndOnStop();
    void Report(std::string text, const char* caption, PromptIcon icon = PromptIcon::Error);
    void ReportAway();
    void ReportLostSound();

    CAudioThreadContext& m_run;
    CEngineShared& m_shared;
    CWaveFileWriter& m_writer;
    enhance::COlvekAlg m_algorithm;
    const int m_blockSize;
    const PcmFormat m_format;
    const bool m_farEnd;
    const std::chrono::milliseconds m_returnPatience;
    CWaveInDevice m_device;
    // While it lives, the engine's Stop (and a change of the transport state) wakes this thread
    // through the device's completion event: the block wait, or the idle wait of a pause, then ends
    // at once, without waking every few milliseconds to look at the run flag. A device the backend
    // reports lost signals the same event.
    const StopWakesTheWait m_stopWakes;
    // Made once the file is begun: from then on every block goes through it.
    std::optional<CWriteBehind> m_disk;
    // The times away are written from this block of silence, made once.
    const std::vector<char> m_silence;

    // The device's patience, known once it records, and the timed-out block waits it stands for.
    int m_patienceMs = 0;
    int m_patientWaits = 0;
    bool m_deviceRecording = false;
    int m_ringIndex = 0;
    std::int64_t m_samplesTaken = 0;
    // Which blocks the device holds: one it refused back (it went away) still says done with the
    // bytes already taken.
    std::array<bool, kCaptureBlockCount> m_held{};
    // Where the device's sound stands on the clock: when it last started, and the samples taken
    // before its first sound since then.
    CaptureClock::time_point m_deviceStartedAt{};
    std::int64_t m_samplesBeforeStart = 0;
    // The times the device was away and the recording went on (its own, and those a sound server's
    // suspended source filled with silence itself).
    platform::SilencedStretches m_away;
};

CaptureRun::CaptureRun(CAudioThreadContext& run)
    : m_run(run), m_shared(*run.m_pShared), m_writer(*run.m_pWriter), m_algorithm(run.m_nSampleRate, 16, 0),
      m_blockSize(BlockSizeForRate(run.m_nSampleRate)), m_format(run.m_nChannels, run.m_nSampleRate, 16),
      m_farEnd(run.m_iFarEndDeviceId >= 0),
      m_returnPatience(run.m_deviceReturnPatience.count() > 0 ? run.m_deviceReturnPatience
                                                              : kDeviceReturnPatience),
      m_device(*run.m_pDevices), m_stopWakes(run, m_device.Event()),
      m_silence(static_cast<std::size_t>(m_blockSize), 0)
{
    m_device.SetCount(kCaptureBlockCount);
    m_device.SetFormat(m_format, m_blockSize);
    m_device.SetDeviceId(run.m_iDeviceId);
    m_device.SetFarEndDeviceId(run.m_iFarEndDeviceId);
    m_held.fill(true);
}

std::optional<int> CaptureRun::Begin()
{
    if (!m_device.Open(m_format))
    {
        m_writer.Abandon();
        // A sound server that does not answer is said as such: the device is most likely there.
        const std::string unavailable = m_run.m_pDevices->Unavailable();
        const std::string why = !unavailable.empty() ? unavailable
                                : m_farEnd
                                    ? std::string(text::kUnableToOpenWithFarEnd)
                                    : FormatWithNumber(text::kUnableToOpenRecordDevice, m_run.m_iDeviceId);
        return EndBeforeRecording(m_run, kCaptureExitOpenFailed, why);
    }
    if (!m_device.QueueAll())
    {
        m_writer.Abandon();
        EndDevice(m_device);
        return EndBeforeRecording(m_run, kCaptureExitQueueFailed, text::kUnableToCreateRecordQueue);
    }
    if (m_run.m_bMarkTake)
        MarkTakeBegun(m_run.m_strFile);
    if (!m_writer.Begin())
    {
        EndDevice(m_device);
        return EndBeforeRecording(m_run, kCaptureExitWriteFailed,
                                  RecordingWriteFailureText(m_run.m_strFile, m_writer));
    }
    m_disk.emplace(m_writer,
                   m_run.m_nWriteBehindBytes != 0 ? m_run.m_nWriteBehindBytes
                                                  : CWriteBehind::DefaultLimitBytes(m_format),
                   m_run.m_beforeDiskWrite, CWriteBehind::DefaultWakeBytes(m_format));
    return std::nullopt;
}

int CaptureRun::Record()
{
    m_device.ResetEvent();
    // A device that does not start delivers nothing: the capture wait's patience ends the recording.
    (void)m_device.Start();
    m_deviceRecording = true;
    m_patienceMs = m_device.PatienceMs();
    m_patientWaits = TimedOutWaitsForPatience(m_patienceMs);
    m_deviceStartedAt = CaptureClock::now();
    const auto recording = [this] { return Recording(); };

    while (m_run.Running())
    {
        if (m_shared.m_transportState.load() != TransportState::Recording)
        {
            if (const std::optional<int> ended = WaitWhilePaused())
                return *ended;
            continue;
        }
        if (!m_deviceRecording)
            StartDevice();

        const CaptureBlockState taken =
            WaitForCaptureBlock(m_device, m_ringIndex, recording, kCaptureWaitMs, m_patientWaits).state;
        if (taken == CaptureBlockState::GaveUp)
            return EndOnItsOwn(m_device.Loss());
        if (taken == CaptureBlockState::DeviceLost)
        {
            if (const std::optional<int> ended = RideThrough())
                return *ended;
            continue;
        }
        if (taken == CaptureBlockState::Stopped || !m_run.Running())
            continue; // paused or stopped during the wait: the top of the loop sees which
        if (!TakeBlock())
            return EndOnRefusedWrite();
    }
    return EndOnStop();
}

bool CaptureRun::Recording() const
{
    return m_run.Running() && m_shared.m_transportState.load() == TransportState::Recording;
}

// Paused: the device takes no sound until the recording resumes. What it finished before the pause
// (Stop hands back the block being filled with what it holds) is sound from before the pause: it is
// taken first on resuming. A Stop during the pause leaves it, as any Stop leaves the blocks it finds
// finished, so a pause right after a block (the tool's time limit) ends the file with exactly that
// block. The engine wakes the wait below when the transport state changes. The thread's exit code
// when the recording ended during the pause.
std::optional<int> CaptureRun::WaitWhilePaused()
{
    if (m_deviceRecording)
    {
        m_device.Stop();
        m_deviceRecording = false;
    }
    m_device.WaitForEvent(kIdleSleepMs);
    // Unplugged while paused: waited for now, not only when the user resumes.
    if (m_run.Running() && m_device.IsLost())
        return RideThrough();
    return std::nullopt;
}

// The blocks the device finished before it starts again are sound from before (a pause): they are
// not part of what it delivers from the start on.
void CaptureRun::StartDevice()
{
    std::int64_t finishedBefore = 0;
    for (int i = 0; i < m_device.GetCount(); ++i)
    {
        const int index = (m_ringIndex + i) % m_device.GetCount();
        const CWaveBlock* block = m_device.GetBlock(index);
        if (block == nullptr || !m_held[static_cast<std::size_t>(index)] || !block->IsDone())
            break;
        finishedBefore += block->GetBytesRecorded() / 2;
    }
    (void)m_device.Start(); // as at the first start: the patience catches a device that stays still
    m_deviceRecording = true;
    m_deviceStartedAt = CaptureClock::now();
    m_samplesBeforeStart = m_samplesTaken + finishedBefore;
}

// Takes the finished block at the ring index into the recording, then queues it again. False when
// the file refused it.
bool CaptureRun::TakeBlock()
{
    CWaveBlock& block = *m_device.GetBlock(m_ringIndex);
    if (!RecordBlock(block))
        return false;
    // A block the device did not take back is not queued either: AddBlock says so.
    (void)m_device.PrepareBlock(block);
    m_held[static_cast<std::size_t>(m_ringIndex)] = m_device.AddBlock(block);
    m_ringIndex = CWaveBlockRing::NextIndex(m_ringIndex, m_device.GetCount());
    return true;
}

// A finished block taken back from the device, enhanced when asked, into the recording.
bool CaptureRun::RecordBlock(CWaveBlock& block)
{
    m_device.ReleaseBlock(block);
    const std::uint32_t bytes = block.GetBytesRecorded();
    // A backend that counts more than the block holds would have the file take foreign memory.
    assert(bytes <= static_cast<std::uint32_t>(block.GetSize()));
    if (m_shared.m_bApplyAlgsAtRecordingTime.load())
    {
        const bool agc = m_shared.m_bApplyAGC.load();
        if (agc || m_shared.m_bApplyNR.load())
            m_algorithm.Apply(reinterpret_cast<std::int16_t*>(block.GetData()), bytes / 2, agc);
    }
    return Put(block.GetData(), bytes);
}

// Hands `bytes` of sound to the disk, counts them in the elapsed time and announces them to the
// window. False when the file refused them.
bool CaptureRun::Put(const char* data, std::uint32_t bytes)
{
    if (!m_disk->Put(data, bytes))
        return false;
    m_samplesTaken += bytes / 2;
    const auto elapsed = static_cast<float>(static_cast<double>(m_samplesTaken) / m_run.m_nSampleRate);
    m_shared.m_fElapsedSeconds.store(elapsed);
    BlockArrivedNotice notice;
    notice.bytes.assign(data, data + bytes);
    notice.elapsedSeconds = elapsed;
    m_shared.m_notify.PostBlockArrived(std::move(notice));
    return true;
}

// The device went away. What it finished before, and the block it was filling, go into the file
// first; then the recording waits for a device of the same name. Back within the patience, it goes
// on after silence as long as the recording time the device was away; otherwise the recording ends
// as for any lost device. No exit code: the recording goes on.
std::optional<int> CaptureRun::RideThrough()
{
    const platform::DeviceLoss loss = m_device.Loss();
    if (!MayComeBack(loss))
        return EndOnItsOwn(loss);
    const auto lossSeen = CaptureClock::now();
    m_device.Reset();
    for (int i = 0; i < m_device.GetCount(); ++i)
    {
        const int index = (m_ringIndex + i) % m_device.GetCount();
        CWaveBlock& block = *m_device.GetBlock(index);
        if (m_held[static_cast<std::size_t>(index)] && block.IsDone() && block.GetBytesRecorded() > 0 &&
            !RecordBlock(block))
            return EndOnRefusedWrite();
    }
    DeviceReturnWait wait;
    wait.running = [this] { return m_run.Running(); };
    wait.recording = [this] { return Recording(); };
    wait.deviceName = m_run.m_strDeviceName;
    wait.farEndName = m_run.m_strFarEndDeviceName;
    wait.deadline = lossSeen + m_returnPatience;
    wait.wasRecording = m_deviceRecording;
    wait.soundEndedAt =
        SoundEndedAt(m_deviceStartedAt, static_cast<std::uint64_t>(m_samplesTaken - m_samplesBeforeStart),
                     m_run.m_nSampleRate, lossSeen);
    m_device.Close();
    platform::OutputDebugText("capture device lost; waiting for \"" + wait.deviceName + "\" to come back\n");
    const DeviceReturnResult back = WaitForDeviceReturn(m_device, *m_run.m_pDevices, wait);
    if (!back.back)
        return EndOnItsOwn(loss);

    const std::uint64_t frames = FramesIn(back.away, m_run.m_nSampleRate);
    if (!PutTimeAway(frames))
        return EndOnRefusedWrite();
    platform::OutputDebugText("capture device back after " + std::to_string(frames) + " frames away\n");
    m_ringIndex = 0;
    m_held.fill(true);
    m_deviceRecording = back.started;
    m_deviceStartedAt = back.startedAt;
    m_samplesBeforeStart = m_samplesTaken;
    return std::nullopt;
}

// The recording time the device was away, as silence in the file and counted among the times away.
// False when the file refused it.
bool CaptureRun::PutTimeAway(std::uint64_t frames)
{
    for (std::uint64_t left = frames * m_format.nBlockAlign; left > 0;)
    {
        const auto bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, m_silence.size()));
        if (!Put(m_silence.data(), bytes))
            return false;
        left -= bytes;
    }
    if (frames > 0)
        m_away += platform::SilencedStretches{1, frames};
    return true;
}

// The device went away or fell silent, and does not come back. Blocks complete in ring order: while
// recording, every block it finished has been taken. The file is finished now with everything
// taken, and the window is asked to stop (unless it is stopping already): it leaves its recording
// state at once and asks whether to save the recording, after the engine has shown why it ended.
int CaptureRun::EndOnItsOwn(platform::DeviceLoss loss)
{
    EndDevice(m_device);
    m_disk->Finish();
    const bool finished = m_writer.Close();
    Report(CaptureEndText(loss, m_patienceMs, m_samplesTaken > 0), text::kTesmiraRecording);
    if (!finished)
        Report(RecordingWriteFailureText(m_run.m_strFile, m_writer), caption::kMicrophoneThread);
    ReportAway();
    ReportLostSound();
    if (m_run.Running())
        m_shared.m_notify.PostStopRequest();
    return kCaptureExitNoBlocks;
}

// The file takes no more data (disk full, file size limit, I/O error). Recording on would silently
// lose everything from here: finish the file with what it holds, ask the window to stop and tell the
// user once, as for a device that fails: after the Stop, before the save question, so the window is
// not held in its recording state while the box is up.
int CaptureRun::EndOnRefusedWrite()
{
    EndDevice(m_device);
    m_disk->Finish();
    // The file has already failed; the box below says so whatever its finishing gives.
    (void)m_writer.Close();
    Report(RecordingWriteFailureText(m_run.m_strFile, m_writer), caption::kMicrophoneThread);
    ReportAway();
    if (m_run.Running())
        m_shared.m_notify.PostStopRequest();
    return kCaptureExitWriteFailed;
}

// The run flag was cleared: the recording ends as the user asked.
int CaptureRun::EndOnStop()
{
    EndDevice(m_device);
    // The write-behind may still hold sound for a slow disk: all of it goes into the file first.
    m_disk->Finish();
    // The last block, the final sizes and the sync to disk can fail too (a disk that fills up just
    // now): that is a failed recording like any other. The engine shows it after its Stop.
    const bool finished = m_writer.Close();
    platform::OutputDebugText(text::kExitingMicrophoneThread);
    if (!finished)
        Report(RecordingWriteFailureText(m_run.m_strFile, m_writer), caption::kMicrophoneThread);
    ReportAway();
    if (!finished)
        return kCaptureExitWriteFailed;
    if (m_disk->LostBytes() > 0)
    {
        ReportLostSound();
        return kCaptureExitSoundLost;
    }
    return kCaptureExitNormal;
}

void CaptureRun::Report(std::string text, const char* caption, PromptIcon icon)
{
    m_run.m_reports.Add(platform::PromptRequest{std::move(text), caption, icon});
}

void CaptureRun::ReportAway()
{
    platform::SilencedStretches all = m_away;
    all += m_device.Silenced();
    if (all.count > 0)
        Report(DeviceAwayText(all, m_run.m_nSampleRate, m_farEnd), text::kTesmiraRecording,
               PromptIcon::Warning);
}

void CaptureRun::ReportLostSound()
{
    if (m_disk->LostBytes() > 0)
        Report(SoundLostText(m_disk->LostBytes(), m_format.nAvgBytesPerSec, m_run.m_strFile),
               text::kTesmiraRecording);
}

} // namespace

int MicrophoneThread(std::shared_ptr<CAudioThreadContext> run)
{
    if (run == nullptr || run->m_pWriter == nullptr || run->m_pShared == nullptr ||
        run->m_pDevices == nullptr)
        return kCaptureExitNoContext;
    CaptureRun capture(*run);
    if (const std::optional<int> failed = capture.Begin())
        return *failed;
    return capture.Record();
}

} // namespace tesmira::audio
