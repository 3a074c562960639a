#pragma once
// The main window: template 102 with the waveform view, the transport buttons, the position,
// display-time and volume sliders, the time edit, the file commands and menu 191.

#include "DeviceLevelSight.h"
#include "IFileChooser.h"
#include "conversion/PlayableFile.h"
#include "platform/TransportStateType.h"
#include "settings/CConfiguration.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressDialog;
class QPushButton;
class QSlider;

namespace tesmira::audio
{
class GrowingWave;
}

namespace tesmira::conversion
{
class ConversionRun;
struct ConversionResult;
} // namespace tesmira::conversion

namespace tesmira::ui
{

class CBitmapButton;
class ConversionProgress;
class QtPrompt;
struct Mp3Job;
struct StreamingDecode;
using conversion::ConversionResult;
using conversion::ConversionRun;
using platform::TransportState;

// Receives the volume levels for the configured devices: the controls the last transport start made
// while their devices are there, else the devices' own controls found at once. Without a device the
// levels are only stored; the next transport start applies them.
class IMixerLevels
{
public:
    virtual ~IMixerLevels() = default;
    virtual void SetMicrophoneLevel(std::uint32_t level) = 0;
    virtual void SetSpeakerLevel(std::uint32_t level) = 0;
    // The levels the configured devices have now; nullopt when the mixer cannot tell.
    virtual std::optional<std::uint32_t> MicrophoneLevel() { return std::nullopt; }
    virtual std::optional<std::uint32_t> SpeakerLevel() { return std::nullopt; }
    // `changed` runs on a thread of the mixer's whenever a level may have been changed outside the
    // program (the desktop's sound settings); an empty function ends the calls.
    virtual void SetLevelsChangedCallback(std::function<void()> /*changed*/) {}
    // True while the sound server has gone away (the news above tells when that changes).
    [[nodiscard]] virtual bool SoundServerGone() const { return false; }
};

// What the window shares with the audio engine: the four processing flags, the transport state
// copy the threads poll, and the position slider's value for the playback thread.
class IEngineLink
{
public:
    virtual ~IEngineLink() = default;
    virtual void SetFlags(bool applyAGC, bool applyNR, bool applyAlgsAtRecordingTime, bool loopPlayback) = 0;
    virtual void SetTransportStateCopy(platform::TransportState state) = 0;
    virtual void StorePosition(int frames) = 0;
    // A playback file still being decoded, which playbacks read while it is set (null: the
    // configured "Playback Wav File" again).
    virtual void SetGrowingPlayback(std::shared_ptr<audio::GrowingWave> growing) { (void)growing; }
};

// The waveform view drawn into frame 1002.
class IWaveView
{
public:
    virtual ~IWaveView() = default;
    virtual void Reset(int samplesPerScreen) = 0;
    virtual void Update(std::int16_t* samples, int count, const std::string& status) = 0;
    // False when the view could not take over its frame; the window then ends at start-up.
    [[nodiscard]] virtual bool IsCreated() const { return true; }
};

class CRecUtilDlg : public QDialog
{
    Q_OBJECT
public:
    // `deviceSelection` is the application's device-selection flag (it enables the device lists of
    // the settings dialog); both pointers outlive the window.
    CRecUtilDlg(settings::CConfiguration* config, const bool* deviceSelection, QWidget* parent = nullptr);
    ~CRecUtilDlg() override;

    // Runs OnInitDialog once, then the modal loop (not at all when the initialisation ended the dialog).
    int exec() override;

    // --- Construction and start-up ---
    // Reloads the configuration and takes over the files, levels and engine flags; returns Loaded.
    [[nodiscard]] bool ReadConfiguration();
    // The start-up sequence; true unless the view could not be made (the dialog then ended with 0).
    bool OnInitDialog();
    [[nodiscard]] bool Initialised() const { return m_bInitialised; }
    // True when the dialog was ended (e.g. during start-up) and with which result.
    [[nodiscard]] bool Ended() const { return m_bEnded; }
    int EndResult() const { return m_nEndResult; }

    // --- Sliders and time text ---
    // `expectedFrames` (not 0) is the length of a file still being decoded, in place of what it holds.
    void SetPositionRange(const std::string& wavFile, std::uint64_t expectedFrames = 0);
    // A slider notification: the scroll code (SB_...) and the slider it came from.
    void OnHScroll(int scrollCode, QSlider* slider);
    void OnTimeTextUpdate();

    // --- File commands ---
    void LoadPlaybackFile(const std::string& path, bool convert);
    void OnFileOpen();
    // Opens a file as File > Open does once it has been chosen (a file named on the command line).
    void OpenFile(const std::string& path);
    // True when a file was saved and loaded.
    bool OnFileSaveAs();
    void MakeRecordFileName();

    // --- Menu and button commands by id ---
    void OnCommand(int commandId);
    void OnOptionsSettings();
    void OnHelpManual();
    void OnHelpAbout();

    // --- Data exchange ---
    // true: controls into members (the time edit into m_strTime); false: members into controls.
    void UpdateData(bool saveAndValidate);

    // --- Collaborators (not owned; null restores the default) ---
    void SetFileChooser(IFileChooser* chooser);
    // The sliders follow the levels the devices are given elsewhere (the desktop's sound settings)
    // from here on.
    void SetMixerLevels(IMixerLevels* levels);
    // The engine takes the configuration's flags at once.
    void SetEngineLink(IEngineLink* engine);
    void SetWaveView(IWaveView* view) { m_pView = view; }
    // Runs first when the window is destroyed: the transport ends any recording or playback there,
    // before the window position is saved.
    void SetTransportStopper(std::function<void()> stopper) { m_transportStopper = std::move(stopper); }
    // Asks for the user's attention with a text when something happens that the user may not see: a
    // box of the engine or an audio thread comes up, a long conversion ends. Empty: nobody is asked.
    void SetAttention(std::function<void(const std::string& text)> attention);
    // Asked before the window closes, however it is closed (close box, Alt+F4, the desktop's log-out):
    // false keeps it open for now (the transport finishes a recording and asks about it first).
    void SetCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }
    // Runs after Save as has saved the recording.
    void SetRecordingSavedListener(std::function<void()> listener) { m_recordingSaved = std::move(listener); }
    // Opens the manual; the desktop's opener by default, replaced in tests.
    void SetUrlOpener(std::function<bool(const std::string& path)> opener)
    {
        m_urlOpener = std::move(opener);
    }

    // --- State the transport and the tests read and change ---
    QWidget* GetDlgItem(int id) const;
    QSlider* Slider(int id) const;
    QAction* MenuCommand(int commandId) const;
    QWidget* ViewFrame() const;
    platform::TransportState TransportState() const { return m_transportState; }
    void SetTransportState(platform::TransportState state);
    int SampleRate() const { return static_cast<int>(m_nSampleRate); }
    int BlockSize() const { return m_nBlockSize; }
    int DisplayTime() const { return m_nDisplayTime; }
    std::uint32_t MicVolume() const { return m_nMicVolume; }
    std::uint32_t SpeakerVolume() const { return m_nSpeakerVolume; }
    void SetVolumeLevels(std::uint32_t micLevel, std::uint32_t speakerLevel);
    const std::string& TimeText() const { return m_strTime; }
    void SetTimeText(const std::string& text) { m_strTime = text; }
    const std::string& RecordFile() const { return m_strRecordFile; }
    const std::string& LoadedFile() const { return m_strLoadedFile; }
    // Moves the position slider and hands the value to the playback thread.
    void SetPositionSliderPos(int frames);
    // Sets the view's span from the block size and display time (block size × display time / 2).
    void ResetViewSpan();
    settings::CConfiguration* Configuration() const { return m_pConfig; }
    // The MP3 conversion under way, if any, with its progress display.
    [[nodiscard]] bool IsConverting() const { return m_pConversion != nullptr; }
    ConversionProgress* CurrentConversionProgress() const { return m_pConversionProgress; }
    // The decoding that goes on while the loaded file plays, with its progress dialog (null: none).
    [[nodiscard]] bool IsDecodingBehindPlayback() const { return m_pStreaming != nullptr; }
    QProgressDialog* StreamingProgressDialog() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;
    [[nodiscard]] bool eventFilter(QObject* watched, QEvent* event) override;
    // A new palette (the desktop turned dark) draws the pictures again.
    void changeEvent(QEvent* event) override;
    // The focus ring shows from the start (Qt draws it only once the keyboard moved the focus).
    void showEvent(QShowEvent* event) override;
    // Runs when the window closes (whatever closes it): the transport stops, the placement is saved.
    virtual void OnDestroy();

private:
    void CreateControls();
    void CreateMenu();
    // Names, readings and keys for assistive technology and the keyboard.
    void DescribeControls();
    // The focus follows the transport: to Stop once Record or Play started, back when it ends.
    void FollowTransportFocus(QWidget* control);
    // The pictures of Open, Save and beside the volume sliders, drawn for the palette's colours.
    void RenderPictures();
    void ConnectSlider(QSlider* slider);
    void EndDialog(int result);
    void CopyFlagsToEngine();
    // Where a device's level comes from: at start (and after Settings) a level the user never chose
    // is the device's own and the slider shows it; a level changed elsewhere while the window is
    // open is the user's new level, shown and stored.
    enum class DeviceLevelNews
    {
        AtStart,
        ChangedElsewhere,
    };
    void TakeDeviceLevels(DeviceLevelNews news);
    void TakeDeviceLevel(QSlider* slider, std::optional<std::uint32_t> level, bool microphone,
                         DeviceLevelNews news);
    void OnLevelsChangedElsewhere();
    // The view's Ready status says whether the sound server is there.
    void ShowSoundServerState();
    void ShowWindowMessage(const std::string& text, const std::string& caption, int icon);
    // Says, once per run, that the settings cannot be saved and why; the window goes on with them.
    void TellSettingsNotSaved();
    // Decodes the MP3 into `wavPath`. True when there is something to play: the whole file, or with
    // `streaming` set, its start while the decoding goes on (StartStreaming has loaded it). The same
    // for DecodeFile.
    [[nodiscard]] bool ConvertMp3(const std::string& mp3Path, const std::string& wavPath, bool& streaming);
    // The converter's run for `job`, not yet started, for both MP3 paths; null once the user is told
    // why it cannot start (no converter, a source it refuses).
    std::unique_ptr<ConversionRun> PrepareMp3Run(const Mp3Job& job);
    // Says why the converter's run failed in the words of its direction; nothing for a cancelled one.
    void ShowMp3Failure(const ConversionResult& result, const Mp3Job& job);
    // The file plays while its decoding goes on: loaded by its expected length, its progress shown
    // with Cancel beside the window; the settings name it once its decoding is whole.
    void StartStreaming(std::unique_ptr<ConversionRun> run, const std::string& sourcePath,
                        const std::string& wavPath, const QString& label,
                        std::function<void(const ConversionResult&)> tellFailure);
    void OnStreamingEnded();
    // Cancel: the playback stops at once, the converter with it; the file loaded before comes back.
    void CancelStreaming();
    // A new file is loaded while the last one is still being decoded: that decoding is given up.
    void DropStreaming();
    void StopStreamedPlayback();
    // The position slider's range follows the decoded file's true length; the position stays.
    void FollowDecodedLength(const std::string& wavFile);
    // Decodes a file libsndfile reads (a WAV that is not plain PCM, FLAC, Ogg Vorbis, Opus) into
    // `decodedPath`, off the window's thread.
    [[nodiscard]] bool DecodeFile(std::unique_ptr<conversion::WavDecoder> decoder,
                                  const std::string& sourcePath, const std::string& decodedPath,
                                  bool& streaming);
    void ShowDecodeFailure(const ConversionResult& result, const std::string& kind,
                           const std::string& sourcePath);
    // Loads a file whose content was looked at: converted or decoded first when it must be.
    void LoadExaminedFile(const std::string& path, conversion::PlayableFile file);
    // Makes `path` the loaded file, played from `playbackWav`: title, tip, slider and settings.
    void ShowLoadedFile(const std::string& path, const std::string& playbackWav);
    [[nodiscard]] bool CopyRecording(const std::string& source, const std::string& target);
    [[nodiscard]] bool EncodeRecording(const std::string& source, const std::string& target);
    // Runs the converter with its progress dialog while the window's events go on; the commands that
    // would conflict with it are disabled meanwhile.
    // With `untilPlayable`, it returns as soon as a growing output can start playing (the run then
    // goes on; see ConversionRun::IsPlayable).
    ConversionResult RunConversion(ConversionRun& run, const QString& label, bool untilPlayable = false);
    void BeginWaitCursor();
    void EndWaitCursor();
    void ShowVolumeTip(QSlider* slider);
    void OnPositionScroll(int scrollCode, QSlider* slider);
    void OnVolumeScroll(QSlider* slider, bool microphone);
    void OnDisplayTimeScroll(QSlider* slider);

    settings::CConfiguration* m_pConfig;
    const bool* m_pDeviceSelection;

    // Controls of template 102.
    QWidget* m_pClient = nullptr;
    QMenuBar* m_pMenuBar = nullptr;
    QFrame* m_wndViewFrame = nullptr;
    QSlider* m_sliderPosition = nullptr;
    QLabel* m_lblDisplayTime = nullptr;
    QSlider* m_sliderDisplayTime = nullptr;
    QSlider* m_sliderSpeaker = nullptr;
    QLabel* m_iconSpeaker = nullptr;
    QSlider* m_sliderMicrophone = nullptr;
    QLabel* m_iconMicrophone = nullptr;
    QLineEdit* m_editTime = nullptr;
    CBitmapButton* m_btnRecord = nullptr;
    CBitmapButton* m_btnPlay = nullptr;
    CBitmapButton* m_btnPause = nullptr;
    CBitmapButton* m_btnStop = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnOpen = nullptr;
    QAction* m_actOpen = nullptr;
    QAction* m_actSaveAs = nullptr;
    QAction* m_actSettings = nullptr;
    QAction* m_actManual = nullptr;
    QAction* m_actAbout = nullptr;
    QAction* m_actQuit = nullptr;
    // The button that started the running transport, which takes the focus back from Stop.
    QWidget* m_pStartedBy = nullptr;

    std::unique_ptr<QtPrompt> m_pPrompt;
    bool m_bOwnsPrompt = false;
    std::unique_ptr<IFileChooser> m_pDefaultChooser;
    IFileChooser* m_pChooser = nullptr;
    IMixerLevels* m_pMixerLevels = nullptr;
    bool m_bLevelsRefreshPending = false; // a look at the devices' levels is on its way
    DeviceSight m_micSight;               // the volume sliders' devices when last looked at
    DeviceSight m_speakerSight;
    bool m_bSoundServerGone = false; // what the view's Ready status says
    IEngineLink* m_pEngine = nullptr;
    IWaveView* m_pView = nullptr;
    std::function<void()> m_transportStopper;
    std::function<bool()> m_closeGuard;
    std::function<void()> m_recordingSaved;
    std::function<bool(const std::string& path)> m_urlOpener;
    std::function<void(const std::string& text)> m_attention;

    std::string m_strTime;
    std::string m_strRecordFile;
    std::string m_strLoadedFile;
    platform::TransportState m_transportState = platform::TransportState::Ready;
    std::uint32_t m_nSampleRate = 16000;
    std::uint64_t m_nPositionUnitFrames = 1; // frames per position-slider step (SetPositionRange)
    int m_nBlockSize = 2048;
    int m_nDisplayTime = 136;
    std::uint32_t m_nMicVolume = 65535;
    std::uint32_t m_nSpeakerVolume = 65535;
    int m_nWaitCursorDepth = 0;
    ConversionRun* m_pConversion = nullptr;
    ConversionProgress* m_pConversionProgress = nullptr;
    std::unique_ptr<StreamingDecode> m_pStreaming;

    bool m_bInitialised = false;
    bool m_bToldSettingsNotSaved = false;
    bool m_bEnded = false;
    int m_nEndResult = 0;
    bool m_bDestroyed = false;
};

} // namespace tesmira::ui
