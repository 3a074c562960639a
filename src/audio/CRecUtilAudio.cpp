#include "CRecUtilAudio.h"

#include "audio/EngineTexts.h"
#include "audio/MicrophoneThread.h"
#include "audio/PlaybackFormat.h"
#include "audio/RecordingFailureText.h"
#include "audio/SpeakerThread.h"
#include "audio/TextFormat.h"
#include "audio/WaveFormatNames.h"
#include "platform/IPrompt.h"
#include "platform/files/PlainReason.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace tesmira::audio
{
namespace
{
using platform::PromptIcon;
using platform::ShowMessage;

// A thread's procedure has returned: everything it had to do is done. The window hears of it as the
// run's last post, so that it can finish a Stop without waiting for the thread.
int EndWithNotice(CAudioThreadContext& run, int exitCode)
{
    run.MarkWorkDone(exitCode);
    run.m_pShared->m_notify.PostRunEnded();
    return exitCode;
}

// The capture thread has ended: whether its file took any sound is known now (the writer is no
// longer written by anyone).
int RecordAndNotice(const std::shared_ptr<CAudioThreadContext>& run)
{
    const int exitCode = MicrophoneThread(run);
    if (run->m_pWriter != nullptr && run->m_pWriter->DataBytes() > 0)
        run->m_bSoundRecorded.store(true);
    return EndWithNotice(*run, exitCode);
}

// Waits a bounded time for a thread to end; true when it has, or when all it has left is a box
// (which may stay up as long as the user leaves it, and nobody need wait for).
bool WaitUnlessOnlyABoxLeft(const std::shared_ptr<CAudioThread>& thread,
                            const std::shared_ptr<CAudioThreadContext>& run, std::chrono::milliseconds wait)
{
    if (thread == nullptr || (run != nullptr && run->m_bOnlyABoxLeft.load()))
        return true;
    return thread->WaitForEnd(wait);
}

std::shared_ptr<CAudioThread> CreateAboveNormal(std::function<int()> procedure)
{
    return CAudioThread::CreateSuspended(std::move(procedure), CAudioThread::Priority::AboveNormal);
}
} // namespace

CRecUtilAudio::CRecUtilAudio(settings::CConfiguration* config, platform::IWaveDeviceService* devices)
    : m_pConfig(config), m_pDevices(devices), m_threadCreator(CreateAboveNormal)
{
}

CRecUtilAudio::~CRecUtilAudio()
{
    // The transport has normally stopped the threads already; a thread still running is stopped
    // here so that it finishes the recording file itself. No post reaches the window after this.
    (void)Stop();
    m_pShared->m_notify.Attach(nullptr);
    m_pWriter.reset(); // closes and finishes its file unless a thread that outlived Stop holds it
    m_pReader->Close();
}

platform::IWaveDeviceService& CRecUtilAudio::Devices() const
{
    return m_pDevices != nullptr ? *m_pDevices : platform::CurrentWaveDeviceService();
}

void CRecUtilAudio::CopyProcessingFlags(const settings::CConfiguration& config)
{
    SetApplyAlgsAtRecordingTime(config.ApplyAlgsAtRecordingTime != 0);
    SetApplyAGC(config.ApplyAGC != 0);
    SetApplyNR(config.ApplyNR != 0);
    SetLoopPlayback(config.LoopPlayback != 0);
}

bool CRecUtilAudio::Start(IEngineNotify* window)
{
    // Without a window the posts go nowhere, as messages to the desktop window do.
    m_pShared->m_notify.Attach(window);
    if (!Prepare())
        return false;
    const platform::TransportState state = TransportState();
    if (state == TransportState::Replaying)
        return StartPlayback();
    if (state == TransportState::Recording)
        return StartRecording();
    return true;
}

bool CRecUtilAudio::Prepare()
{
    if (m_pConfig == nullptr)
        return false;
    m_strPlaybackFile = m_pConfig->PlaybackWavFile;
    m_strRecordFile = m_pConfig->MicrophoneFile;
    m_nChannels = 1;
    m_nSampleRate = 16000;
    if (TransportState() == TransportState::Replaying)
    {
        CWaveFileReader probe;
        if (!probe.Open(PlaybackReadPath()))
        {
            ShowMessage(text::kNoPlaybackFile, caption::kTesmiraRecording, PromptIcon::Warning);
            return false;
        }
        m_nSampleRate = probe.SamplesPerSec();
    }
    return m_pConfig->Usable();
}

std::shared_ptr<CAudioThreadContext> CRecUtilAudio::MakeContext(int deviceId) const
{
    auto run = std::make_shared<CAudioThreadContext>();
    run->m_pShared = m_pShared;
    run->m_pDevices = &Devices();
    run->m_iDeviceId = deviceId;
    run->m_nSampleRate = m_nSampleRate;
    run->m_nChannels = m_nChannels;
    return run;
}

std::string CRecUtilAudio::PlaybackReadPath() const
{
    return m_pGrowing != nullptr ? m_pGrowing->ReadPath() : m_strPlaybackFile;
}

bool CRecUtilAudio::StartPlayback()
{
    if (!m_pReader->Open(PlaybackReadPath()))
    {
        ShowMessage(platform::WithReason(FormatWithText(text::kUnableToOpenFile, m_strPlaybackFile),
                                         m_pReader->OpenErrno()),
                    caption::kRecUtilAudio, PromptIcon::Error);
        return false;
    }
    // Samples stored in any other form (A-law, ADPCM, ...) would reach the speaker as noise; such a
    // file is decoded to PCM before it is handed over, and refused here before any device opens.
    if (!PlaysAsStored(*m_pReader))
    {
        ShowMessage(CannotPlayText(m_strPlaybackFile, *m_pReader), caption::kRecUtilAudio, PromptIcon::Error);
        m_pReader->Close();
        return false;
    }
    m_nSampleRate = m_pReader->SamplesPerSec();
    m_iPlaybackDeviceId = FindWaveOutId(m_pConfig->PlaybackDevice);
    if (m_iPlaybackDeviceId == -1)
    {
        ShowMessage(text::kNoDevice, caption::kRecUtilAudio, PromptIcon::Error);
        return false;
    }

    auto run = MakeContext(m_iPlaybackDeviceId);
    run->m_nChannels = m_pReader->Channels();
    run->m_pReader = m_pReader;
    run->m_pGrowing = m_pGrowing;
    run->m_strFile = m_strPlaybackFile;
    auto thread = m_threadCreator([run] { return EndWithNotice(*run, SpeakerThread(run)); });
    if (thread == nullptr)
    {
        ShowMessage(text::kUnableToCreateSpeakerThread, caption::kRecUtilDlg, PromptIcon::Error);
        return false;
    }
    m_pCaptureThread = nullptr;
    SetCaptureRun(nullptr);
    m_pPlaybackRun = run;
    m_pPlaybackThread = thread;
    m_pLastThread = thread;
    run->m_bRun.store(true);
    thread->Resume();
    return true;
}

bool CRecUtilAudio::StartRecording()
{
    // The previous recording's writer goes first (its file is finished). A capture thread that
    // outlived its stop keeps its own reference until it has finished that file itself.
    m_pWriter.reset();
    try
    {
        m_pWriter = std::make_shared<CWaveFileWriter>(m_nRecordingSizeLimit);
    }
    catch (const std::bad_alloc&)
    {
        ShowMessage(std::strerror(ENOMEM), caption::kError, PromptIcon::Error);
        return false;
    }
    // Nothing touches the file before the recording can start: the device is looked up first, the
    // file is then only opened (a mistyped device name must not cost an existing recording), and the
    // capture thread cuts it once its device records.
    m_iCaptureDeviceId = FindWaveInId(m_pConfig->RecordingDevice);
    if (m_iCaptureDeviceId == -1)
    {
        ShowMessage(text::kNoDevice, caption::kRecUtilAudio, PromptIcon::Error);
        return false;
    }
    if (!ChooseFarEnd())
        return false;
    const PcmFormat format(m_nChannels, m_nSampleRate, 16);
    if (!m_pWriter->Open(m_strRecordFile, format))
    {
        ShowMessage(RecordingOpenFailureText(m_strRecordFile, *m_pWriter), caption::kRecUtilAudio,
                    PromptIcon::Error);
        return false;
    }

    auto run = MakeContext(m_iCaptureDeviceId);
    run->m_pWriter = m_pWriter;
    run->m_iFarEndDeviceId = m_iFarEndDeviceId;
    // The names the devices were found by: a device that goes away is waited for under them.
    run->m_strDeviceName = m_pConfig->RecordingDevice;
    if (m_iFarEndDeviceId >= 0)
        run->m_strFarEndDeviceName = m_pConfig->PlaybackDevice;
    run->m_deviceReturnPatience = m_deviceReturnPatience;
    run->m_nWriteBehindBytes = m_nWriteBehindBytes;
    run->m_beforeDiskWrite = m_beforeDiskWrite;
    run->m_strFile = m_strRecordFile;
    run->m_bMarkTake = m_bKeepTakesUntilAnswered;
    auto thread = m_threadCreator([run] { return RecordAndNotice(run); });
    if (thread == nullptr)
    {
        m_pWriter->Abandon();
        ShowMessage(text::kUnableToCreateMicThread, caption::kRecUtilDlg, PromptIcon::Error);
        return false;
    }
    m_pPlaybackThread = nullptr;
    m_pPlaybackRun = nullptr;
    SetCaptureRun(run);
    m_pCaptureThread = thread;
    m_pLastThread = thread;
    run->m_bRun.store(true);
    thread->Resume();
    return true;
}

bool CRecUtilAudio::ChooseFarEnd()
{
    // "Record the far end too": the configured playback device's sound is mixed in. When it cannot
    // be had, the recording never goes on without it unasked: the user says whether to record the
    // microphone alone, before anything is touched.
    m_iFarEndDeviceId = -1;
    if (m_pConfig->RecordFarEnd == 0)
        return true;
    const int speaker = FindWaveOutId(m_pConfig->PlaybackDevice);
    const std::string why = speaker < 0
                                ? FormatWithText(text::kFarEndDeviceMissing, m_pConfig->PlaybackDevice)
                                : Devices().FarEndUnavailable(speaker);
    if (why.empty())
    {
        m_iFarEndDeviceId = speaker;
        return true;
    }
    return ShowMessage(FormatWithText(text::kFarEndUnavailableQuestion, why), caption::kTesmiraRecording,
                       PromptIcon::Warning, platform::PromptButtons::YesNo) == platform::PromptResult::Yes;
}

void CRecUtilAudio::SetTransportState(platform::TransportState state)
{
    m_pShared->m_transportState.store(state);
    // May be called on the capture thread itself (the tool pauses at its time limit from a block
    // notice), while the owner's thread starts or stops a run.
    std::shared_ptr<CAudioThreadContext> run;
    {
        platform::MutexLock lock(m_captureRunMutex);
        run = m_pCaptureRun;
    }
    if (run != nullptr)
        run->Wake();
}

void CRecUtilAudio::SetCaptureRun(std::shared_ptr<CAudioThreadContext> run)
{
    platform::MutexLock lock(m_captureRunMutex);
    m_pCaptureRun = std::move(run);
}

void CRecUtilAudio::RequestStop()
{
    if (m_pCaptureRun != nullptr)
        m_pCaptureRun->RequestStop();
    if (m_pPlaybackRun != nullptr)
        m_pPlaybackRun->RequestStop();
}

bool CRecUtilAudio::HasStopped() const
{
    // A run whose work is done counts as stopped even while its thread is still returning: its last
    // post may already have been handled, and a Stop that waited for another would wait forever.
    const auto ended =
        [](const std::shared_ptr<CAudioThread>& thread, const std::shared_ptr<CAudioThreadContext>& run)
    { return thread == nullptr || thread->HasEnded() || (run != nullptr && run->m_bWorkDone.load()); };
    return ended(m_pCaptureThread, m_pCaptureRun) && ended(m_pPlaybackThread, m_pPlaybackRun);
}

bool CRecUtilAudio::Stop(bool showReports)
{
    if (m_pCaptureRun != nullptr)
        m_pCaptureRun->RequestStop();
    WaitUnlessOnlyABoxLeft(m_pCaptureThread, m_pCaptureRun, kCaptureStopWait);
    // What the thread reported is shown here, on the caller's thread: a box of the thread's own
    // would wait for a window that waits for the thread. A thread that outlived the wait reports
    // anything later itself (CEndReports).
    if (m_pCaptureRun != nullptr)
    {
        std::ranges::move(m_pCaptureRun->m_reports.Collect(), std::back_inserter(m_pendingReports));
        // A run that took no sound left no take (its file could not be cut, or its device never
        // delivered). A thread still finishing counts as having recorded: its file is asked about.
        m_bRecordingMade = !m_pCaptureRun->m_bWorkDone.load() || m_pCaptureRun->m_bSoundRecorded.load();
    }

    if (m_pPlaybackRun != nullptr)
        m_pPlaybackRun->RequestStop();
    const bool readerFree = WaitUnlessOnlyABoxLeft(m_pPlaybackThread, m_pPlaybackRun, kPlaybackStopWait);
    if (m_pPlaybackRun != nullptr)
        std::ranges::move(m_pPlaybackRun->m_reports.Collect(), std::back_inserter(m_pendingReports));

    if (readerFree)
    {
        m_pReader->Close();
    }
    else
    {
        // The playback thread outlived its wait and still reads the file: it keeps that reader (which
        // closes when the thread lets go of it) and the engine takes a fresh one for the next playback.
        m_pReader = std::make_shared<CWaveFileReader>();
    }

    SetCaptureRun(nullptr);
    m_pPlaybackRun = nullptr;
    m_pCaptureThread = nullptr;
    m_pPlaybackThread = nullptr;
    if (showReports)
        ShowReports();
    return true;
}

void CRecUtilAudio::ShowReports()
{
    for (const platform::PromptRequest& report : std::exchange(m_pendingReports, {}))
        platform::CurrentPrompt().Show(report);
}

std::optional<TakeLook> CRecUtilAudio::UnansweredTake() const
{
    if (m_pConfig == nullptr || m_pConfig->MicrophoneFile.empty())
        return std::nullopt;
    return CUnansweredTake(m_pConfig->MicrophoneFile).Unanswered();
}

void CRecUtilAudio::AnswerTake()
{
    if (m_pConfig != nullptr && !m_pConfig->MicrophoneFile.empty())
        CUnansweredTake(m_pConfig->MicrophoneFile).Answer();
}

bool CRecUtilAudio::IsThreadRunning() const
{
    return m_pLastThread != nullptr && !m_pLastThread->HasEnded();
}

int CRecUtilAudio::ThreadExitCode() const
{
    return m_pLastThread != nullptr ? m_pLastThread->ExitCode() : -1;
}

int CRecUtilAudio::FindWaveOutId(const std::string& name) const
{
    const platform::IWaveDeviceService& devices = Devices();
    const int count = devices.PlaybackDeviceCount();
    for (int id = 0; id < count; ++id)
        if (devices.PlaybackDeviceName(id) == name)
            return id;
    return -1;
}

int CRecUtilAudio::FindWaveInId(const std::string& name) const
{
    const platform::IWaveDeviceService& devices = Devices();
    const int count = devices.CaptureDeviceCount();
    for (int id = 0; id < count; ++id)
        if (devices.CaptureDeviceName(id) == name)
            return id;
    return -1;
}

} // namespace tesmira::audio
