#include "CRecUtilDlg.h"

#include "CBitmapButton.h"
#include "ConversionProgress.h"
#include "FileNames.h"
#include "ResourceIds.h"
#include "StreamingDecode.h"
#include "audio/CWaveFileReader.h"
#include "audio/GrowingWave.h"
#include "conversion/Mp3Converter.h"
#include "conversion/PlayableFile.h"
#include "conversion/WavCopyRun.h"
#include "conversion/WavDecodeRun.h"
#include "platform/IPrompt.h"
#include "platform/files/PlainReason.h"
#include "transport/TransportState.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <ctime>
#include <filesystem>
#include <system_error>

// The main window's file commands: open, save as (a WAV copy or an MP3 through the converter),
// naming the record file and loading a file for playback.

namespace tesmira::ui
{
namespace
{
using conversion::Mp3Converter;
using platform::PromptIcon;
using platform::WithReason;

constexpr const char* kTitlePrefix = "Tesmira Recording Utility - ";
constexpr const char* kCaptionUtility = "Tesmira Recording Utility";
constexpr const char* kCaptionSaving = "Tesmira Audio Saving";
// A conversion that takes this long has been left to itself: its end is told to the desktop.
constexpr qint64 kLongConversionMs = 3000;

// Common base for both dialogs: a name typed without an ending is meant to become a wav file,
// although the mp3 filter is listed first.
FileChoiceRequest FileDialogRequest(FileChoiceRequest::Kind kind)
{
    FileChoiceRequest request;
    request.kind = kind;
    request.filters = {{"mp3 files (*.mp3)", "*.mp3"}, {"WAV Files (*.wav)", "*.wav"}};
    request.defaultExtension = "wav";
    return request;
}

// Open offers every file that plays, and says which WAV files those are.
FileChoiceRequest OpenDialogRequest()
{
    FileChoiceRequest request = FileDialogRequest(FileChoiceRequest::Kind::Open);
    request.filters = {
        {"Playable files (*.wav *.mp3 *.flac *.ogg *.oga *.opus)", "*.wav *.mp3 *.flac *.ogg *.oga *.opus"},
        {"WAV Files: PCM, float, A-law, mu-law, ADPCM, GSM 6.10, RF64 (*.wav)", "*.wav"},
        {"mp3 files (*.mp3)", "*.mp3"},
        {"FLAC, Ogg Vorbis and Opus files (*.flac *.ogg *.oga *.opus)", "*.flac *.ogg *.oga *.opus"},
        {"All files (*)", "*"}};
    return request;
}

std::tm LocalTimeNow()
{
    // localtime_r fills the caller's own struct, so another thread asking for the time cannot
    // overwrite the result as it could with localtime's shared buffer.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

bool SameFile(const std::string& a, const std::string& b)
{
    // Compares the files themselves, not the spelling of the paths, so a link or a relative path
    // to the same file counts as equal. The error_code overload does not throw for a path that
    // cannot be examined; a target that does not exist yet simply gives false.
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

// Disables the given controls for its lifetime and gives each back the state it had.
class ControlsHeld
{
public:
    // The state is noted before disabling, so a control that was already disabled stays so
    // afterwards. List a control once only: a second entry would note the disabled state and,
    // restored last, leave it disabled.
    ControlsHeld(std::initializer_list<QWidget*> widgets, std::initializer_list<QAction*> actions)
    {
        for (QWidget* widget : widgets)
        {
            m_widgets.emplace_back(widget, widget->isEnabled());
            widget->setEnabled(false);
        }
        for (QAction* action : actions)
        {
            m_actions.emplace_back(action, action->isEnabled());
            action->setEnabled(false);
        }
    }
    ~ControlsHeld()
    {
        for (const auto& [widget, enabled] : m_widgets)
            widget->setEnabled(enabled);
        for (const auto& [action, enabled] : m_actions)
            action->setEnabled(enabled);
    }
    // A copy would restore the states a second time, possibly after they had changed again.
    ControlsHeld(const ControlsHeld&) = delete;
    ControlsHeld& operator=(const ControlsHeld&) = delete;

private:
    std::vector<std::pair<QWidget*, bool>> m_widgets;
    std::vector<std::pair<QAction*, bool>> m_actions;
};
} // namespace

// One run of the MP3 converter, either way: what it reads and writes, and the program its messages name.
struct Mp3Job
{
    enum class Way
    {
        Decode,
        Encode,
    };
    Way way;
    std::string program;
    std::string source;
    std::string target;
};

void CRecUtilDlg::LoadPlaybackFile(const std::string& path, bool convert)
{
    DropStreaming();
    if (convert)
    {
        LoadExaminedFile(path, conversion::ExaminePlayableFile(path));
        return;
    }
    // The WAV that plays stays the one loaded before when this file plays only from a WAV made from
    // it; and when the one before was itself converted, that WAV is what plays, not the file itself.
    std::string playbackWav = path;
    if (conversion::NeedsConversion(path))
        playbackWav =
            conversion::NeedsConversion(m_strLoadedFile) ? m_pConfig->PlaybackWavFile : m_strLoadedFile;
    ShowLoadedFile(path, playbackWav);
}

void CRecUtilDlg::LoadExaminedFile(const std::string& path, conversion::PlayableFile file)
{
    // What the file is, its content says, not the letters of its name: an MP3, a WAV that is not
    // plain PCM, FLAC, Ogg Vorbis and Opus play from a PCM WAV made from them. A file that cannot
    // play is loaded as it is (the recording about to be made) unless the user chose it (Open).
    DropStreaming();
    std::string playbackWav = path;
    if (file.route == conversion::PlayRoute::Mp3 || file.route == conversion::PlayRoute::Decode)
    {
        playbackWav = m_pConfig->RecordedDir + "PlayWavTmp.wav";
        bool streaming = false;
        const bool made = file.route == conversion::PlayRoute::Mp3
                              ? ConvertMp3(path, playbackWav, streaming)
                              : DecodeFile(std::move(file.decoder), path, playbackWav, streaming);
        if (!made || streaming)
            return;
    }
    ShowLoadedFile(path, playbackWav);
}

void CRecUtilDlg::ShowLoadedFile(const std::string& path, const std::string& playbackWav)
{
    m_pConfig->PlaybackWavFile = playbackWav;
    m_strLoadedFile = path;
    m_pConfig->SpeakerFile = path;
    m_pConfig->Save();

    SetPositionRange(playbackWav);
    ResetViewSpan();

    const std::string name = NamePartOf(path);
    setWindowTitle(QString::fromStdString(kTitlePrefix + name));
    m_btnPlay->setToolTip(QString::fromStdString("Play " + name));
}

bool CRecUtilDlg::ConvertMp3(const std::string& mp3Path, const std::string& wavPath, bool& streaming)
{
    const Mp3Job job{Mp3Job::Way::Decode, Mp3Converter(m_pConfig->InstallDirectory).ProgramPath(), mp3Path,
                     wavPath};
    std::unique_ptr<ConversionRun> run = PrepareMp3Run(job);
    if (run == nullptr)
        return false;
    // The file plays as soon as its first second is decoded; the rest follows behind the player.
    const QString label = QStringLiteral("Opening MP3\u2026");
    ConversionResult result = RunConversion(*run, label, true);
    if (!run->IsEnded() && run->IsPlayable())
    {
        StartStreaming(std::move(run), mp3Path, wavPath, label,
                       [this, job](const ConversionResult& failure) { ShowMp3Failure(failure, job); });
        streaming = true;
        return true;
    }
    result = run->Result();
    if (result.outcome == Mp3Converter::Outcome::Converted)
        return true;
    ShowMp3Failure(result, job);
    return false;
}

std::unique_ptr<ConversionRun> CRecUtilDlg::PrepareMp3Run(const Mp3Job& job)
{
    const Mp3Converter converter(m_pConfig->InstallDirectory);
    Mp3Converter::Result refusal{Mp3Converter::Outcome::NotFound, {}};
    if (converter.ProgramExists())
    {
        std::unique_ptr<ConversionRun> run = job.way == Mp3Job::Way::Decode
                                                 ? converter.PrepareDecode(job.source, job.target, refusal)
                                                 : converter.PrepareEncode(job.source, job.target, refusal);
        if (run != nullptr)
            return run;
    }
    ShowMp3Failure(refusal, job);
    return nullptr;
}

void CRecUtilDlg::ShowMp3Failure(const ConversionResult& result, const Mp3Job& job)
{
    const bool decode = job.way == Mp3Job::Way::Decode;
    const std::string direction = decode ? "mp3 to wav" : "wav to mp3";
    switch (result.outcome)
    {
    case Mp3Converter::Outcome::Converted:
    case Mp3Converter::Outcome::Cancelled:
        return;
    case Mp3Converter::Outcome::NotFound:
        ShowWindowMessage(direction + " conversion file " + job.program + " not found ! ", kCaptionUtility,
                          static_cast<int>(PromptIcon::Error));
        return;
    case Mp3Converter::Outcome::NotStarted:
        ShowWindowMessage(WithReason("Failed to start " + direction + " conversion process " + job.program +
                                         " not found ! ",
                                     result.systemError),
                          kCaptionUtility, static_cast<int>(PromptIcon::Error));
        return;
    case Mp3Converter::Outcome::Failed:
        break;
    }
    const std::string what =
        decode ? "Could not convert the mp3 file\n" + job.source + "\ninto a wav file for playback.\n\n"
               : "Could not convert the recording\n" + job.source + "\ninto the mp3 file\n" + job.target +
                     "\n\n";
    ShowWindowMessage(what + result.errorText, kCaptionUtility, static_cast<int>(PromptIcon::Error));
}

QProgressDialog* CRecUtilDlg::StreamingProgressDialog() const
{
    return m_pStreaming != nullptr ? m_pStreaming->dialog.data() : nullptr;
}

void CRecUtilDlg::StartStreaming(std::unique_ptr<ConversionRun> run, const std::string& sourcePath,
                                 const std::string& wavPath, const QString& label,
                                 std::function<void(const ConversionResult&)> tellFailure)
{
    auto streaming = std::make_unique<StreamingDecode>();
    streaming->took.start();
    streaming->source = sourcePath;
    streaming->target = wavPath;
    streaming->label = label;
    streaming->tellFailure = std::move(tellFailure);
    streaming->loadedBefore = m_strLoadedFile;
    streaming->playbackWavBefore = m_pConfig->PlaybackWavFile;
    const std::shared_ptr<audio::GrowingWave> growing = run->Growing();
    streaming->run = std::move(run);
    ConversionRun& decoding = *streaming->run;

    // Shown as loaded by its expected length. The settings go on naming the file before until the
    // decoding is whole: a window closed meanwhile must not leave a half-made file loaded.
    if (m_pEngine != nullptr)
        m_pEngine->SetGrowingPlayback(growing);
    m_strLoadedFile = sourcePath;
    m_pConfig->Save();
    SetPositionRange(growing->ReadPath(), growing->ExpectedFrames());
    ResetViewSpan();
    const std::string name = NamePartOf(sourcePath);
    setWindowTitle(QString::fromStdString(kTitlePrefix + name));
    m_btnPlay->setToolTip(QString::fromStdString("Play " + name));

    // Progress and Cancel beside the window, which stays usable: Play, Pause and the slider work.
    auto* dialog = new QProgressDialog(label, QStringLiteral("Cancel"), 0, 100, this);
    dialog->setWindowTitle(QString::fromLatin1(kCaptionUtility));
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->reset();
    auto* bar = new QProgressBar(dialog);
    bar->setRange(0, 100);
    dialog->setBar(bar);
    dialog->hide();
    streaming->dialog = dialog;
    connect(&decoding, &ConversionRun::Progress, bar, [bar](int percent) { bar->setValue(percent); });
    connect(dialog, &QProgressDialog::canceled, this, [this] { CancelStreaming(); });
    connect(dialog, &QDialog::rejected, this, [this] { CancelStreaming(); });
    QTimer::singleShot(ConversionProgress::kShowAfterMs, dialog,
                       [this, dialog]
                       {
                           if (m_pStreaming != nullptr && m_pStreaming->dialog == dialog &&
                               !m_pStreaming->run->IsCancelling())
                               dialog->show();
                       });
    connect(
        &decoding, &ConversionRun::Ended, this, [this] { OnStreamingEnded(); }, Qt::QueuedConnection);
    m_pStreaming = std::move(streaming);
}

void CRecUtilDlg::StopStreamedPlayback()
{
    if (m_transportState == platform::TransportState::Replaying ||
        m_transportState == platform::TransportState::PauseReplaying ||
        m_transportState == platform::TransportState::Seeking)
        OnCommand(IDC_STOP);
}

void CRecUtilDlg::CancelStreaming()
{
    if (m_pStreaming == nullptr || m_pStreaming->run->IsEnded() || m_pStreaming->run->IsCancelling())
        return;
    m_pStreaming->dialog->hide();
    StopStreamedPlayback();
    m_pStreaming->run->Cancel();
}

void CRecUtilDlg::OnStreamingEnded()
{
    if (m_pStreaming == nullptr || !m_pStreaming->run->IsEnded())
        return;
    std::unique_ptr<StreamingDecode> streaming = std::move(m_pStreaming);
    if (m_pEngine != nullptr)
        m_pEngine->SetGrowingPlayback(nullptr);
    const ConversionResult result = streaming->run->Result();
    if (result.outcome == conversion::ConversionOutcome::Converted)
    {
        // Whole now, under its own name: the settings name it, and the slider takes its true length.
        m_pConfig->PlaybackWavFile = streaming->target;
        m_pConfig->SpeakerFile = streaming->source;
        m_pConfig->Save();
        FollowDecodedLength(streaming->target);
    }
    else
    {
        StopStreamedPlayback();
        ShowLoadedFile(streaming->loadedBefore, streaming->playbackWavBefore);
        streaming->tellFailure(result);
    }
    if (m_attention && streaming->took.elapsed() >= kLongConversionMs &&
        result.outcome != conversion::ConversionOutcome::Cancelled)
    {
        QString what = streaming->label;
        what.remove(QChar(0x2026));
        m_attention(what.toStdString() +
                    (result.outcome == conversion::ConversionOutcome::Converted ? " finished." : " failed."));
    }
}

void CRecUtilDlg::DropStreaming()
{
    if (m_pStreaming == nullptr)
        return;
    std::unique_ptr<StreamingDecode> streaming = std::move(m_pStreaming);
    StopStreamedPlayback();
    if (m_pEngine != nullptr)
        m_pEngine->SetGrowingPlayback(nullptr);
    // The run is cancelled and goes once it has stopped: the window waits for no converter. It stays
    // the window's child meanwhile, so it never outlives the window.
    ConversionRun* run = streaming->run.release();
    run->disconnect(this);
    run->setParent(this);
    connect(run, &ConversionRun::Ended, run, &QObject::deleteLater);
    run->Cancel();
    if (run->IsEnded())
        run->deleteLater();
    // What was loaded before comes back first, in case the file that replaces this one fails to load.
    ShowLoadedFile(streaming->loadedBefore, streaming->playbackWavBefore);
}

bool CRecUtilDlg::DecodeFile(std::unique_ptr<conversion::WavDecoder> decoder, const std::string& sourcePath,
                             const std::string& decodedPath, bool& streaming)
{
    const std::string kind = decoder->SourceFormatName();
    const QString label = QString::fromStdString("Decoding " + kind + "\u2026");
    auto run = std::make_unique<conversion::WavDecodeRun>(std::move(decoder), sourcePath, decodedPath);
    // As an MP3: the file plays from its first decoded second on.
    const ConversionResult result = RunConversion(*run, label, true);
    if (!run->IsEnded() && run->IsPlayable())
    {
        StartStreaming(std::move(run), sourcePath, decodedPath, label,
                       [this, kind, sourcePath](const ConversionResult& failure)
                       { ShowDecodeFailure(failure, kind, sourcePath); });
        streaming = true;
        return true;
    }
    if (run->Result().outcome == conversion::ConversionOutcome::Converted)
        return true;
    ShowDecodeFailure(run->IsEnded() ? run->Result() : result, kind, sourcePath);
    return false;
}

void CRecUtilDlg::ShowDecodeFailure(const ConversionResult& result, const std::string& kind,
                                    const std::string& sourcePath)
{
    if (result.outcome == conversion::ConversionOutcome::Converted ||
        result.outcome == conversion::ConversionOutcome::Cancelled)
        return;
    const std::string what = kind == "WAV" ? std::string("wav") : kind;
    ShowWindowMessage("Could not decode the " + what + " file\n" + sourcePath +
                          "\ninto a PCM wav file for playback.\n\n" + result.errorText,
                      kCaptionUtility, static_cast<int>(PromptIcon::Error));
}

void CRecUtilDlg::OnFileOpen()
{
    FileChoiceRequest request = OpenDialogRequest();
    request.firstFolder = m_pConfig->PlaybackDir;
    const std::optional<std::string> chosen = m_pChooser->Choose(request, this);
    if (!chosen)
        return;
    OpenFile(*chosen);
}

void CRecUtilDlg::OpenFile(const std::string& path)
{
    m_pConfig->PlaybackDir = FolderOf(path);
    // A file that cannot play is refused here, its kind named, before anything of it is loaded.
    conversion::PlayableFile file = conversion::ExaminePlayableFile(path);
    if (file.route == conversion::PlayRoute::CannotPlay)
    {
        ShowWindowMessage(file.refusal, kCaptionUtility, static_cast<int>(PromptIcon::Error));
        return;
    }
    LoadExaminedFile(path, std::move(file));
}

bool CRecUtilDlg::OnFileSaveAs()
{
    const std::string source = m_pConfig->MicrophoneFile;
    FileChoiceRequest request = FileDialogRequest(FileChoiceRequest::Kind::Save);
    request.initialName = DefaultSaveName(m_pConfig->RecordedDir, LocalTimeNow());
    request.firstFolder = m_pConfig->RecordedDir;
    const std::optional<std::string> chosen = m_pChooser->Choose(request, this);
    if (!chosen)
        return false;
    const std::string& target = *chosen;
    m_pConfig->RecordedDir = FolderOf(target);

    // "NAME.WAV" is a WAV file as much as "name.wav".
    const std::string extension = QString::fromStdString(ExtensionOf(target)).toLower().toStdString();
    bool saved = false;
    if (extension == "wav")
        saved = CopyRecording(source, target);
    else if (extension == "mp3")
        saved = EncodeRecording(source, target);
    else
        ShowWindowMessage(
            "Only wav and mp3 files can be saved.\nPlease choose a name ending in .wav or .mp3:\n" + target,
            kCaptionSaving, static_cast<int>(PromptIcon::Warning));
    if (!saved)
        return false;

    ShowWindowMessage("Saved to file  \n" + target, kCaptionSaving,
                      static_cast<int>(PromptIcon::Information));
    LoadPlaybackFile(target, false);
    if (m_recordingSaved)
        m_recordingSaved();
    return true;
}

bool CRecUtilDlg::CopyRecording(const std::string& source, const std::string& target)
{
    // Saving the recording onto itself: creating the target would empty the source first. Only the
    // source's header is read here, as the copy's first step would.
    if (SameFile(source, target))
    {
        audio::CWaveFileReader reader;
        if (reader.Open(source))
            return true;
        ShowWindowMessage(WithReason("Can't open file : \n" + source, reader.OpenErrno()), kCaptionSaving,
                          static_cast<int>(PromptIcon::Warning));
        return false;
    }
    // Hours of recording take seconds, on a stick or a share many: off the window's thread, with
    // progress and Cancel once it takes a while; the file it replaces stays until the copy is whole.
    conversion::WavCopyRun run(source, target);
    const ConversionResult result = RunConversion(run, QStringLiteral("Saving as WAV\u2026"));
    switch (run.FailedStep())
    {
    case conversion::WavCopyRun::Failure::None:
        return result.outcome == conversion::ConversionOutcome::Converted;
    case conversion::WavCopyRun::Failure::CannotOpen:
        ShowWindowMessage(WithReason("Can't open file : \n" + source, result.systemError), kCaptionSaving,
                          static_cast<int>(PromptIcon::Warning));
        return false;
    case conversion::WavCopyRun::Failure::CannotCreate:
        ShowWindowMessage(WithReason("Can't create file : \n" + target, result.systemError), kCaptionSaving,
                          static_cast<int>(PromptIcon::Warning));
        return false;
    case conversion::WavCopyRun::Failure::CannotWrite:
        break;
    }
    ShowWindowMessage(WithReason("Can't write file : \n" + target, result.systemError), kCaptionSaving,
                      static_cast<int>(PromptIcon::Warning));
    return false;
}

bool CRecUtilDlg::EncodeRecording(const std::string& source, const std::string& target)
{
    const Mp3Job job{Mp3Job::Way::Encode, Mp3Converter(m_pConfig->InstallDirectory).ProgramPath(), source,
                     target};
    std::unique_ptr<ConversionRun> run = PrepareMp3Run(job);
    if (run == nullptr)
        return false;
    const ConversionResult result = RunConversion(*run, QStringLiteral("Saving as MP3\u2026"));
    if (result.outcome == Mp3Converter::Outcome::Converted)
        return true;
    ShowMp3Failure(result, job);
    return false;
}

ConversionResult CRecUtilDlg::RunConversion(ConversionRun& run, const QString& label, bool untilPlayable)
{
    // Nothing that would start another conversion or touch this one's files runs meanwhile: the
    // window goes on handling its events while the converter works.
    const ControlsHeld held({m_btnRecord, m_btnPlay, m_btnSave, m_btnOpen},
                            {m_actOpen, m_actSaveAs, m_actSettings});
    m_pConversion = &run;
    BeginWaitCursor();
    ConversionProgress progress(this, label, QString::fromLatin1(kCaptionUtility));
    m_pConversionProgress = &progress;
    QElapsedTimer took;
    took.start();
    const ConversionResult result = progress.Run(run, untilPlayable);
    m_pConversionProgress = nullptr;
    EndWaitCursor();
    m_pConversion = nullptr;
    // A conversion long enough for the user to turn to something else says that it is over.
    if (m_attention && run.IsEnded() && took.elapsed() >= kLongConversionMs &&
        result.outcome != conversion::ConversionOutcome::Cancelled)
    {
        QString what = label;
        what.remove(QChar(0x2026));
        m_attention(what.toStdString() +
                    (result.outcome == conversion::ConversionOutcome::Converted ? " finished." : " failed."));
    }
    return result;
}

void CRecUtilDlg::MakeRecordFileName()
{
    m_strRecordFile = RecordFileNameBeside(m_strRecordFile);
    // OnFileSaveAs takes its source from this setting, so it has to follow the record file's new
    // name.
    m_pConfig->MicrophoneFile = m_strRecordFile;
}

void CRecUtilDlg::BeginWaitCursor()
{
    // Calls may nest: with two Begins the depth goes 0, 1, 2 and the cursor is set once; two Ends
    // bring it back to 0 and restore it once. Qt stacks override cursors, so sets and restores
    // must pair up.
    if (m_nWaitCursorDepth++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // Bring the window up to date at once, before the converter's work starts.
    repaint();
}

void CRecUtilDlg::EndWaitCursor()
{
    // The test for a positive depth keeps a surplus End from making the count negative or removing
    // an override cursor set elsewhere.
    if (m_nWaitCursorDepth > 0 && --m_nWaitCursorDepth == 0)
        QApplication::restoreOverrideCursor();
}

} // namespace tesmira::ui
