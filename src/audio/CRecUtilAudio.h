#pragma once
// The audio engine: binds a recording or a playback to the configured sound device and to a file,
// starts the thread that does the work (MicrophoneThread or SpeakerThread) and stops it again. It
// holds what the threads share with the window: the transport state copy, the processing flags,
// the elapsed seconds and the position exchange. Start and Stop run on the window's thread.

#include "audio/CAudioThread.h"
#include "audio/CAudioThreadContext.h"
#include "audio/CEngineShared.h"
#include "audio/CUnansweredTake.h"
#include "audio/CWaveFileReader.h"
#include "audio/CWaveFileWriter.h"
#include "audio/GrowingWave.h"
#include "audio/IEngineNotify.h"
#include "platform/IPrompt.h"
#include "platform/IWaveDeviceService.h"
#include "platform/ThreadSafety.h"
#include "settings/CConfiguration.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tesmira::audio
{

class CRecUtilAudio
{
public:
    // How long Stop waits for each thread to end.
    static constexpr std::chrono::milliseconds kCaptureStopWait{3000};
    static constexpr std::chrono::milliseconds kPlaybackStopWait{1000};

    // `config` is the application's configuration record; `devices` the wave-device service to
    // bind to (null: the process-wide one installed at start-up). Both outlive the engine.
    explicit CRecUtilAudio(settings::CConfiguration* config, platform::IWaveDeviceService* devices = nullptr);
    virtual ~CRecUtilAudio();

    CRecUtilAudio(const CRecUtilAudio&) = delete;
    CRecUtilAudio& operator=(const CRecUtilAudio&) = delete;

    // Starts a recording (transport state copy 1) or a playback (2) and notifies `window` (null:
    // nobody). True when a thread was started, or for any other state when the preparation passed.
    // Every failure has been shown in a message box when it returns false.
    [[nodiscard]] bool Start(IEngineNotify* window);
    // Stops whichever thread runs (waiting at most 3000 ms for the capture thread and 1000 ms for the
    // playback thread) and closes the playback file. What the thread had to tell the user (a device
    // that went away, a file that could not be finished, sound the disk could not take) is shown
    // then, or with `showReports` false kept for ShowReports. Returns true.
    bool Stop(bool showReports = true);
    // Asks whichever thread runs to stop and returns at once. The thread finishes its work (a
    // recording's file: the sound still held for the disk, the sizes, the sync) and then posts
    // PostRunEnded; Stop after that returns without waiting.
    void RequestStop();
    // True when no thread of a transport is running (none was started, or it has ended).
    [[nodiscard]] bool HasStopped() const;
    // Shows what the last Stop collected from its thread, in the order the thread reported it.
    void ShowReports();
    // False when the recording the last Stop ended took no sound: its device could not be opened or
    // never delivered, or its file could not be cut (there is nothing new to save).
    [[nodiscard]] bool RecordingMade() const { return m_bRecordingMade; }

    // Every recording marks its take unanswered beside its file until AnswerTake (the window's
    // recordings; the tool's files need no answer). Off by default.
    void SetKeepTakesUntilAnswered(bool on) { m_bKeepTakesUntilAnswered = on; }
    // The take in the configured recording file that waits for the user's answer, if any
    // (CUnansweredTake::Unanswered). Looks at two small files.
    std::optional<TakeLook> UnansweredTake() const;
    // The user answered for that take, or it held no sound: Record may reuse the file.
    void AnswerTake();

    // The id of the playback (capture) device whose product name is exactly `name`, or -1.
    int FindWaveOutId(const std::string& name) const;
    int FindWaveInId(const std::string& name) const;

    // The transport state copy, written by the window, polled by the threads.
    // A capture thread that waits (paused, or for a block) is woken to see the change at once.
    void SetTransportState(platform::TransportState state);
    platform::TransportState TransportState() const { return m_pShared->m_transportState.load(); }

    // Copies of the configuration's processing switches, read by the threads for every block.
    void SetApplyAlgsAtRecordingTime(bool on) { m_pShared->m_bApplyAlgsAtRecordingTime.store(on); }
    void SetApplyAGC(bool on) { m_pShared->m_bApplyAGC.store(on); }
    void SetApplyNR(bool on) { m_pShared->m_bApplyNR.store(on); }
    void SetLoopPlayback(bool on) { m_pShared->m_bLoopPlayback.store(on); }
    // All four at once from the configuration record.
    void CopyProcessingFlags(const settings::CConfiguration& config);
    [[nodiscard]] bool ApplyAlgsAtRecordingTime() const
    {
        return m_pShared->m_bApplyAlgsAtRecordingTime.load();
    }
    [[nodiscard]] bool ApplyAGC() const { return m_pShared->m_bApplyAGC.load(); }
    [[nodiscard]] bool ApplyNR() const { return m_pShared->m_bApplyNR.load(); }
    [[nodiscard]] bool LoopPlayback() const { return m_pShared->m_bLoopPlayback.load(); }

    // Time position of the sound last recorded or played.
    float ElapsedSeconds() const { return m_pShared->m_fElapsedSeconds.load(); }
    void SetElapsedSeconds(float seconds) { m_pShared->m_fElapsedSeconds.store(seconds); }

    // The position slider's value in sample frames, shared with the playback thread.
    CPositionExchange& Position() { return m_pShared->m_position; }

    // What the last Start bound: 16000 Hz mono for a recording, the file's rate for a playback.
    std::uint32_t SampleRate() const { return m_nSampleRate; }
    std::uint16_t Channels() const { return m_nChannels; }
    int CaptureDeviceId() const { return m_iCaptureDeviceId; }
    // The playback device whose sound the last recording mixed in ("Record the far end too"), or -1.
    int FarEndDeviceId() const { return m_iFarEndDeviceId; }

    // The thread of the current transport: whether it still runs, and its exit code once it has
    // ended (-1 while it runs or when there is none).
    [[nodiscard]] bool IsThreadRunning() const;
    int ThreadExitCode() const;
    // The recording's writer (null before the first recording) and whether a playback file is open.
    const CWaveFileWriter* Writer() const { return m_pWriter.get(); }
    [[nodiscard]] bool IsReaderOpen() const { return m_pReader->IsOpen(); }

    // A playback file still being written (a decoding under way): while set, playbacks read it (its
    // ReadPath) in place of the configured "Playback Wav File" and wait for its data as it comes.
    // Null goes back to the configured file.
    void SetGrowingPlayback(std::shared_ptr<GrowingWave> growing) { m_pGrowing = std::move(growing); }

    // The data size at which a recording stops (the WAV format's limit; lowered by tests).
    void SetRecordingSizeLimit(std::uint32_t dataBytes) { m_nRecordingSizeLimit = dataBytes; }

    // The most sound a recording's write-behind holds while the disk does not keep up (0: two
    // minutes), and what runs before each of its writes (tests hold the disk with it).
    void SetWriteBehindLimit(std::size_t bytes) { m_nWriteBehindBytes = bytes; }
    void SetBeforeDiskWrite(std::function<void()> hook) { m_beforeDiskWrite = std::move(hook); }
    // How long a recording waits for a capture device that went away to come back (0: the usual
    // five seconds; tests shorten it).
    void SetDeviceReturnPatience(std::chrono::milliseconds patience) { m_deviceReturnPatience = patience; }

    // Makes the worker threads; replaced by tests to see a refused thread creation.
    using ThreadCreator = std::function<std::shared_ptr<CAudioThread>(std::function<int()>)>;
    void SetThreadCreator(ThreadCreator creator) { m_threadCreator = std::move(creator); }

private:
    [[nodiscard]] bool Prepare();
    [[nodiscard]] bool StartPlayback();
    // The file a playback opens: the growing one while set, else the configured one.
    std::string PlaybackReadPath() const;
    [[nodiscard]] bool StartRecording();
    [[nodiscard]] bool ChooseFarEnd();
    std::shared_ptr<CAudioThreadContext> MakeContext(int deviceId) const;
    platform::IWaveDeviceService& Devices() const;

    settings::CConfiguration* m_pConfig;
    platform::IWaveDeviceService* m_pDevices;
    std::shared_ptr<CEngineShared> m_pShared = std::make_shared<CEngineShared>();

    int m_iCaptureDeviceId = -1;
    int m_iPlaybackDeviceId = -1;
    int m_iFarEndDeviceId = -1;
    std::uint32_t m_nSampleRate = 16000;
    std::uint16_t m_nChannels = 1;
    std::string m_strRecordFile;
    std::string m_strPlaybackFile;

    // Shared with the thread of the run that uses them (see CAudioThreadContext).
    std::shared_ptr<CWaveFileWriter> m_pWriter;
    std::shared_ptr<CWaveFileReader> m_pReader = std::make_shared<CWaveFileReader>();
    std::shared_ptr<GrowingWave> m_pGrowing;

    // Written only on the owner's thread, under the mutex, as SetTransportState may read it on another.
    void SetCaptureRun(std::shared_ptr<CAudioThreadContext> run);
    platform::Mutex m_captureRunMutex;
    std::shared_ptr<CAudioThreadContext> m_pCaptureRun; // not GUARDED_BY: its one writer reads it unlocked
    std::shared_ptr<CAudioThreadContext> m_pPlaybackRun;
    std::shared_ptr<CAudioThread> m_pCaptureThread;
    std::shared_ptr<CAudioThread> m_pPlaybackThread;
    // The thread of the last transport, kept after Stop so its end can still be asked about.
    std::shared_ptr<CAudioThread> m_pLastThread;

    ThreadCreator m_threadCreator;
    std::uint32_t m_nRecordingSizeLimit = CWaveFileWriter::kMaxDataBytes;
    std::size_t m_nWriteBehindBytes = 0;
    std::function<void()> m_beforeDiskWrite;
    std::chrono::milliseconds m_deviceReturnPatience{0};
    // What the last Stop collected from its thread, until shown.
    std::vector<platform::PromptRequest> m_pendingReports;
    bool m_bRecordingMade = true;
    bool m_bKeepTakesUntilAnswered = false;
};

} // namespace tesmira::audio
