#include "CRecUtilDlg.h"

#include "AccessibleControls.h"
#include "CAboutDlg.h"
#include "CBitmapButton.h"
#include "FileNames.h"
#include "HelpManual.h"
#include "MainWindowTemplate.h"
#include "QtFileChooser.h"
#include "QtPrompt.h"
#include "ResourceArt.h"
#include "ResourceIds.h"
#include "SliderMath.h"
#include "StreamingDecode.h"
#include "TimeEditText.h"
#include "WhenFirstShown.h"
#include "conversion/ConversionRun.h"
#include "platform/DebugOutput.h"
#include "platform/IPrompt.h"
#include "platform/IWaveDeviceService.h"
#include "platform/files/PlainReason.h"
#include "settings/CDialogUnits.h"
#include "settings/COptionsDlg.h"
#include "settings/CWinPos.h"
#include "settings/DialogControls.h"
#include "settings/FontMatch.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <QUrl>

#include <filesystem>
#include <system_error>

// The window's construction, start-up and commands; its sliders are in CRecUtilDlgSliders.cpp and
// its file commands in CRecUtilDlgFiles.cpp.

namespace tesmira::ui
{
namespace
{
using platform::PromptButtons;
using platform::PromptIcon;

constexpr const char* kCaptionUtility = "Tesmira Recording Utility";
constexpr const char* kFirstRunWarning = "You must specify a valid configuration";
// The longest file title the record tooltip takes.
constexpr std::size_t kMaxFileTitle = 99;
constexpr int kIconSide = 32;

// The desktop's keys for a standard command; `fallback` where the desktop names none (a bare X11
// session has no Save As or Quit key).
QList<QKeySequence> DesktopKeys(QKeySequence::StandardKey command, const QKeySequence& fallback)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    if (keys.isEmpty())
        keys.append(fallback);
    return keys;
}
} // namespace

CRecUtilDlg::CRecUtilDlg(settings::CConfiguration* config, const bool* deviceSelection, QWidget* parent)
    : QDialog(parent), m_pConfig(config), m_pDeviceSelection(deviceSelection)
{
    setWindowIcon(LoadArtIcon(IDI_PROGRAM));
    setWindowTitle(QStringLiteral("Tesmira Recording"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    // The window's boxes go through the prompt interface; install the desktop side unless the
    // process already has one (tests install a recording prompt).
    m_pPrompt = std::make_unique<QtPrompt>();
    platform::IPrompt* previous = platform::SetCurrentPrompt(m_pPrompt.get());
    if (previous != nullptr)
        platform::SetCurrentPrompt(previous);
    else
        m_bOwnsPrompt = true;
    m_pPrompt->SetOwnerWindow(this);

    m_pDefaultChooser = std::make_unique<QtFileChooser>();
    m_pChooser = m_pDefaultChooser.get();

    CreateControls();
    m_nMicVolume = 65535;
    m_nSpeakerVolume = 65535;
    m_transportState = TransportState::Ready;
    // Settings that do not load leave the defaults, which the window works with.
    (void)ReadConfiguration();
    // A save that fails later (the folder made read-only, a full disk) is told once too, after the
    // command that saved has finished.
    m_pConfig->SetSaveProblemCallback(
        [this]
        {
            QMetaObject::invokeMethod(
                this, [this] { TellSettingsNotSaved(); }, Qt::QueuedConnection);
        });
}

CRecUtilDlg::~CRecUtilDlg()
{
    m_pConfig->SetSaveProblemCallback({});
    // The mixer's thread must not hand news to a window that is gone.
    SetMixerLevels(nullptr);
    if (m_bOwnsPrompt)
        platform::SetCurrentPrompt(nullptr);
}

void CRecUtilDlg::CreateControls()
{
    // Before any control exists: the sliders and the time edit get their accessible interfaces.
    InstallWindowAccessibility();
    const QFont font = settings::TemplateFont(QStringLiteral("Arial"), MainWindowTemplate::kFontPointSize);
    setFont(font);
    const settings::CDialogUnits units(font);

    m_pMenuBar = new QMenuBar(this);
    CreateMenu();

    m_pClient = new QWidget(this);
    const QSize client(units.ToPixelsX(MainWindowTemplate::kWidth),
                       units.ToPixelsY(MainWindowTemplate::kHeight));
    m_pClient->setFixedSize(client);

    auto place = [&](QWidget* control, int id)
    {
        const TemplateControl& item = MainWindowTemplate::Control(id);
        control->setGeometry(units.ToPixels(item.x, item.y, item.width, item.height));
        if (id > 0)
            settings::SetDlgCtrlId(control, id);
    };

    // In template order, which is also the keyboard order.
    m_wndViewFrame = new QFrame(m_pClient);
    m_wndViewFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_wndViewFrame->setAutoFillBackground(true);
    QPalette black = m_wndViewFrame->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_wndViewFrame->setPalette(black);
    place(m_wndViewFrame, IDC_VIEW_FRAME);

    m_sliderPosition = new QSlider(Qt::Horizontal, m_pClient);
    m_sliderPosition->setTickPosition(QSlider::NoTicks);
    place(m_sliderPosition, IDC_POSITION_SLIDER);

    m_lblDisplayTime = new QLabel(QStringLiteral("Display Time"), m_pClient);
    place(m_lblDisplayTime, IDC_DISPLAY_TIME_LABEL);

    m_sliderDisplayTime = new QSlider(Qt::Horizontal, m_pClient);
    m_sliderDisplayTime->setTickPosition(QSlider::NoTicks);
    place(m_sliderDisplayTime, IDC_DISPLAY_TIME_SLIDER);

    m_sliderSpeaker = new QSlider(Qt::Horizontal, m_pClient);
    m_sliderSpeaker->setTickPosition(QSlider::TicksAbove);
    m_sliderSpeaker->setRange(0, 100);
    place(m_sliderSpeaker, IDC_SPEAKER_VOLUME);

    m_iconSpeaker = new QLabel(m_pClient);
    place(m_iconSpeaker, MainWindowTemplate::kSpeakerIconSlot);

    m_sliderMicrophone = new QSlider(Qt::Horizontal, m_pClient);
    m_sliderMicrophone->setTickPosition(QSlider::TicksAbove);
    m_sliderMicrophone->setRange(0, 100);
    place(m_sliderMicrophone, IDC_MICROPHONE_VOLUME);

    m_iconMicrophone = new QLabel(m_pClient);
    place(m_iconMicrophone, MainWindowTemplate::kMicrophoneIconSlot);

    m_editTime = new QLineEdit(m_pClient);
    m_editTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The time is Latin digits and punctuation, which need no shaping: laying the text out again
    // with every block then costs a fraction.
    QFont timeFont = m_editTime->font();
    timeFont.setStyleStrategy(QFont::PreferNoShaping);
    m_editTime->setFont(timeFont);
    // The user may type over the time, but only what a time is made of: digits, ':' and '.'.
    m_editTime->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9:.]*")), m_editTime));
    place(m_editTime, IDC_TIME_EDIT);

    m_btnRecord = new CBitmapButton(m_pClient);
    place(m_btnRecord, IDC_RECORD);
    m_btnPlay = new CBitmapButton(m_pClient);
    place(m_btnPlay, IDC_PLAY);
    m_btnPause = new CBitmapButton(m_pClient);
    place(m_btnPause, IDC_PAUSE);
    m_btnStop = new CBitmapButton(m_pClient);
    place(m_btnStop, IDC_STOP);

    m_btnSave = new QPushButton(m_pClient);
    m_btnSave->setAutoDefault(false);
    place(m_btnSave, IDC_SAVE);
    m_btnOpen = new QPushButton(m_pClient);
    m_btnOpen->setAutoDefault(false);
    place(m_btnOpen, IDC_OPEN);

    const int menuHeight = m_pMenuBar->sizeHint().height();
    m_pMenuBar->setGeometry(0, 0, client.width(), menuHeight);
    m_pClient->move(0, menuHeight);
    setFixedSize(client.width(), client.height() + menuHeight);

    for (QSlider* slider : {m_sliderPosition, m_sliderDisplayTime, m_sliderSpeaker, m_sliderMicrophone})
        ConnectSlider(slider);
    connect(m_editTime, &QLineEdit::textChanged, this, [this] { OnTimeTextUpdate(); });

    connect(m_btnSave, &QPushButton::clicked, this, [this] { OnCommand(IDC_SAVE); });
    connect(m_btnOpen, &QPushButton::clicked, this, [this] { OnCommand(IDC_OPEN); });
    connect(m_btnRecord, &QPushButton::clicked, this, [this] { OnCommand(IDC_RECORD); });
    connect(m_btnPlay, &QPushButton::clicked, this, [this] { OnCommand(IDC_PLAY); });
    connect(m_btnPause, &QPushButton::clicked, this, [this] { OnCommand(IDC_PAUSE); });
    connect(m_btnStop, &QPushButton::clicked, this, [this] { OnCommand(IDC_STOP); });
    DescribeControls();
}

void CRecUtilDlg::DescribeControls()
{
    // The names a person would say; the tooltips stay the descriptions.
    m_btnRecord->setAccessibleName(QStringLiteral("Record"));
    m_btnPlay->setAccessibleName(QStringLiteral("Play"));
    m_btnPause->setAccessibleName(QStringLiteral("Pause"));
    m_btnStop->setAccessibleName(QStringLiteral("Stop"));
    m_btnSave->setAccessibleName(QStringLiteral("Save as"));
    m_btnOpen->setAccessibleName(QStringLiteral("Open"));
    m_sliderPosition->setAccessibleName(QStringLiteral("Position"));
    m_sliderDisplayTime->setAccessibleName(QStringLiteral("Display time"));
    m_lblDisplayTime->setBuddy(m_sliderDisplayTime);
    m_sliderSpeaker->setAccessibleName(QStringLiteral("Speaker level"));
    m_sliderMicrophone->setAccessibleName(QStringLiteral("Microphone level"));
    m_iconSpeaker->setAccessibleName(QStringLiteral("Speaker"));
    m_iconMicrophone->setAccessibleName(QStringLiteral("Microphone"));
    m_editTime->setAccessibleName(QStringLiteral("Elapsed time"));
    m_wndViewFrame->setAccessibleName(QStringLiteral("Waveform view"));

    // Each slider speaks in its own unit; moved by assistive technology it moves as under the keys.
    auto moveAsByKey = [this](QSlider* slider)
    {
        return [this, slider](int position)
        {
            slider->setSliderPosition(position);
            OnHScroll(SB_ENDSCROLL, slider);
        };
    };
    new SliderReading(
        m_sliderPosition, [this] { return 1.0 / std::max<std::uint32_t>(m_nSampleRate, 1); },
        [this](int position) { return QString::fromStdString(PositionTimeText(position, m_nSampleRate)); },
        moveAsByKey(m_sliderPosition));
    new SliderReading(
        m_sliderDisplayTime,
        [this] { return m_nBlockSize * 0.5 / std::max<std::uint32_t>(m_nSampleRate, 1); },
        [this](int position)
        { return QString::fromStdString(DisplayTimeTipText(m_nBlockSize, position, m_nSampleRate)); },
        moveAsByKey(m_sliderDisplayTime));
    for (QSlider* level : {m_sliderSpeaker, m_sliderMicrophone})
        new SliderReading(
            level, [] { return 1.0; }, [](int position) { return QStringLiteral("%1 %").arg(position); },
            moveAsByKey(level));
    new TimeTextReading(m_editTime);

    // The transport's keys work wherever the focus is in the window, as long as the button is
    // enabled: Ctrl and the command's letter, as Ctrl+O and Ctrl+S do (Shift+P for the pause, beside
    // Play), and Ctrl+. for Stop, the desktop's old "stop what runs" key. Space and Enter stay with
    // the focused control.
    m_btnRecord->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_btnPlay->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_btnPause->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    m_btnStop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));

    // The focus follows Record and Play to Stop, and comes back when the transport ends.
    m_btnStop->installEventFilter(this);
    for (QWidget* start : {static_cast<QWidget*>(m_btnRecord), static_cast<QWidget*>(m_btnPlay)})
        start->installEventFilter(this);
}

void CRecUtilDlg::FollowTransportFocus(QWidget* control)
{
    if (control == m_btnStop && m_btnStop->isEnabled() &&
        (m_transportState == TransportState::Recording || m_transportState == TransportState::Replaying))
    {
        // Record or Play just started: the next key a user wants is Stop.
        m_pStartedBy = m_transportState == TransportState::Recording ? static_cast<QWidget*>(m_btnRecord)
                                                                     : static_cast<QWidget*>(m_btnPlay);
        m_btnStop->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (control == m_pStartedBy && control->isEnabled())
    {
        // Back at rest: the focus returns to the button that started, unless the user moved it on.
        QWidget* focus = focusWidget();
        if (focus == nullptr || focus == m_btnStop || !focus->isEnabled() || focus == m_sliderPosition)
            control->setFocus(Qt::OtherFocusReason);
        m_pStartedBy = nullptr;
    }
}

void CRecUtilDlg::CreateMenu()
{
    auto command = [this](QMenu* menu, const char* text, int id)
    {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        return action;
    };
    // Alt and the underlined letter open a menu and choose its items.
    QMenu* file = m_pMenuBar->addMenu(QStringLiteral("&File"));
    m_actOpen = command(file, "&Open", ID_FILE_OPEN);
    m_actSaveAs = command(file, "&Save as ...", ID_FILE_SAVE_AS);
    file->addSeparator();
    m_actQuit = command(file, "&Quit", ID_APP_EXIT);
    QMenu* options = m_pMenuBar->addMenu(QStringLiteral("&Options"));
    m_actSettings = command(options, "&Settings ...", ID_OPTIONS_SETTINGS);
    QMenu* help = m_pMenuBar->addMenu(QStringLiteral("&Help"));
    m_actManual = command(help, "&User's Manual", ID_HELP_MANUAL);
    m_actAbout = command(help, "&About TesmiraRecording ...", ID_HELP_ABOUT);

    // The desktop's own keys for these commands. There is one save command, which saves as.
    m_actOpen->setShortcuts(DesktopKeys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    QList<QKeySequence> save = DesktopKeys(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S));
    save += DesktopKeys(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    m_actSaveAs->setShortcuts(save);
    m_actQuit->setShortcuts(DesktopKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    m_actManual->setShortcuts(DesktopKeys(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)));
    // The window holds them too, so they work wherever the focus is while the window is active.
    addActions({m_actOpen, m_actSaveAs, m_actQuit, m_actManual});
}

void CRecUtilDlg::ConnectSlider(QSlider* slider)
{
    // Line, page, drag and end-of-range moves arrive as actions; the end of tracking is the release
    // of the mouse button or of the key that moved the slider.
    connect(slider, &QAbstractSlider::actionTriggered, this,
            [this, slider](int action)
            {
                int code = SB_THUMBTRACK;
                switch (action)
                {
                case QAbstractSlider::SliderSingleStepAdd:
                    code = SB_LINEDOWN;
                    break;
                case QAbstractSlider::SliderSingleStepSub:
                    code = SB_LINEUP;
                    break;
                case QAbstractSlider::SliderPageStepAdd:
                    code = SB_PAGEDOWN;
                    break;
                case QAbstractSlider::SliderPageStepSub:
                    code = SB_PAGEUP;
                    break;
                case QAbstractSlider::SliderToMinimum:
                    code = SB_TOP;
                    break;
                case QAbstractSlider::SliderToMaximum:
                    code = SB_BOTTOM;
                    break;
                case QAbstractSlider::SliderMove:
                    code = SB_THUMBTRACK;
                    break;
                default:
                    return;
                }
                OnHScroll(code, slider);
            });
    connect(slider, &QAbstractSlider::sliderReleased, this,
            [this, slider] { OnHScroll(SB_THUMBPOSITION, slider); });
    slider->installEventFilter(this);
}

bool CRecUtilDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::EnabledChange &&
        (watched == m_btnStop || watched == m_btnRecord || watched == m_btnPlay))
        FollowTransportFocus(static_cast<QWidget*>(watched));
    auto* slider = qobject_cast<QSlider*>(watched);
    if (slider != nullptr)
    {
        const bool keyUp =
            event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat();
        const bool mouseUp = event->type() == QEvent::MouseButtonRelease;
        // A wheel turn has no release of its own: like a key step, it ends its tracking at once.
        const bool wheel = event->type() == QEvent::Wheel;
        if (keyUp || mouseUp || wheel)
        {
            // Let the slider finish the move first, then report the end of tracking.
            const bool handled = QDialog::eventFilter(watched, event);
            QMetaObject::invokeMethod(
                this, [this, slider] { OnHScroll(SB_ENDSCROLL, slider); }, Qt::QueuedConnection);
            return handled;
        }
        if (event->type() == QEvent::MouseMove && slider->isSliderDown() &&
            (slider == m_sliderSpeaker || slider == m_sliderMicrophone))
            QMetaObject::invokeMethod(
                this, [this, slider] { ShowVolumeTip(slider); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void CRecUtilDlg::ShowVolumeTip(QSlider* slider)
{
    // The volume sliders show their value beside the handle while it is dragged.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    const QRect handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QToolTip::showText(slider->mapToGlobal(handle.topLeft() - QPoint(0, handle.height())),
                       QString::number(slider->sliderPosition()), slider);
}

int CRecUtilDlg::exec()
{
    if (!m_bInitialised)
        OnInitDialog();
    if (m_bEnded)
        return m_nEndResult;
    return QDialog::exec();
}

void CRecUtilDlg::SetAttention(std::function<void(const std::string& text)> attention)
{
    m_attention = std::move(attention);
    if (m_attention)
        m_pPrompt->SetAttention([this](const platform::PromptRequest& request)
                                { m_attention(request.text); });
    else
        m_pPrompt->SetAttention({});
}

void CRecUtilDlg::SetEngineLink(IEngineLink* engine)
{
    m_pEngine = engine;
    CopyFlagsToEngine();
}

void CRecUtilDlg::CopyFlagsToEngine()
{
    if (m_pEngine != nullptr)
        m_pEngine->SetFlags(m_pConfig->ApplyAGC != 0, m_pConfig->ApplyNR != 0,
                            m_pConfig->ApplyAlgsAtRecordingTime != 0, m_pConfig->LoopPlayback != 0);
}

bool CRecUtilDlg::ReadConfiguration()
{
    (void)m_pConfig->Load(); // Loaded, returned below, says how it went
    m_strLoadedFile = m_pConfig->SpeakerFile;
    m_strRecordFile = m_pConfig->MicrophoneFile;
    m_nMicVolume = m_pConfig->ReadMicrophoneVolume();
    m_nSpeakerVolume = m_pConfig->ReadSpeakersVolume();
    CopyFlagsToEngine();
    return m_pConfig->Loaded;
}

bool CRecUtilDlg::OnInitDialog()
{
    m_bInitialised = true;
    // 1-2: the controls exist since construction; the menu is attached.
    m_pMenuBar->setVisible(true);
    // 3: the program icon.
    setWindowIcon(LoadArtIcon(IDI_PROGRAM));
    // 4: the button bitmaps (normal, pressed, focused, disabled).
    m_btnRecord->LoadBitmaps(IDB_RECORD, IDB_RECORD_GREY, IDB_RECORD, IDB_RECORD_GREY);
    m_btnPlay->LoadBitmaps(IDB_PLAY, IDB_PLAY_GREY, IDB_PLAY, IDB_PLAY_GREY);
    m_btnPause->LoadBitmaps(IDB_PAUSE, IDB_PAUSE_RED, IDB_PAUSE, IDB_PAUSE_GREY);
    m_btnStop->LoadBitmaps(IDB_STOP, IDB_STOP_GREY, IDB_STOP, IDB_STOP_GREY);
    // 5: the icons of Open and Save, and the pictures beside the volume sliders.
    RenderPictures();
    m_iconSpeaker->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_iconMicrophone->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // 6: the Ready arrangement.
    for (QWidget* control :
         {static_cast<QWidget*>(m_btnRecord), static_cast<QWidget*>(m_btnPlay),
          static_cast<QWidget*>(m_btnSave), static_cast<QWidget*>(m_btnOpen),
          static_cast<QWidget*>(m_sliderMicrophone), static_cast<QWidget*>(m_sliderSpeaker)})
        control->setEnabled(true);
    m_btnPause->setEnabled(false);
    m_btnStop->setEnabled(false);
    m_actOpen->setEnabled(true);
    m_actSaveAs->setEnabled(true);
    // 7-8: the view on frame 1002, showing "Ready".
    m_nDisplayTime = 136;
    if (m_pView != nullptr && !m_pView->IsCreated())
    {
        EndDialog(0);
        return false;
    }
    m_wndViewFrame->show();
    if (m_pView != nullptr)
        m_pView->Update(nullptr, 0, "Ready");
    // 9: members into the controls.
    UpdateData(false);
    // 10: a store that cannot be written is said once, and the window works with the settings it
    // has (the settings dialog could store nothing either). No settings store: the user must
    // configure first.
    if (m_pConfig->SaveProblem().error != 0)
    {
        // Said over the window, once it stands where the user sees it.
        WhenFirstShown(*this, [this] { TellSettingsNotSaved(); });
    }
    else if (!m_pConfig->Loaded)
    {
        ShowWindowMessage(kFirstRunWarning, " ", static_cast<int>(PromptIcon::Warning));
        settings::COptionsDlg options(m_pConfig, &platform::CurrentWaveDeviceService(),
                                      m_pDeviceSelection != nullptr && *m_pDeviceSelection, nullptr);
        if (options.exec() != QDialog::Accepted)
            EndDialog(0);
        (void)ReadConfiguration(); // as at construction: the defaults stand in
    }
    // 11: the saved position, keeping the template's size.
    settings::CWinPos().RestorePlacement(this, settings::kShowHide, false);
    // 12-14: tooltips.
    std::string recordTitle = NamePartOf(m_strRecordFile).substr(0, kMaxFileTitle);
    m_btnRecord->setToolTip(QString::fromStdString("Record to " + recordTitle));
    m_btnPlay->setToolTip(QStringLiteral("Play "));
    m_btnPause->setToolTip(QStringLiteral("Pause"));
    m_btnStop->setToolTip(QStringLiteral("Stop"));
    m_btnOpen->setToolTip(QStringLiteral("Open a file for playback"));
    m_btnSave->setToolTip(QStringLiteral("Save currently loaded file as ..."));
    m_sliderDisplayTime->setToolTip(QStringLiteral("10 sec"));
    // 15: the file of the last run, without converting an MP3 again.
    m_strLoadedFile = m_pConfig->PlaybackWavFile;
    LoadPlaybackFile(m_pConfig->SpeakerFile, false);
    // 16-17: the view's span and the display-time slider.
    ResetViewSpan();
    {
        const QSignalBlocker quiet(m_sliderDisplayTime);
        m_sliderDisplayTime->setRange(1, 500);
        m_sliderDisplayTime->setValue(m_nDisplayTime);
    }
    // 18: the volume sliders.
    m_sliderMicrophone->setTickInterval(10);
    m_sliderMicrophone->setValue(VolumePositionFromLevel(m_nMicVolume));
    m_sliderSpeaker->setTickInterval(10);
    m_sliderSpeaker->setValue(VolumePositionFromLevel(m_nSpeakerVolume));
    TakeDeviceLevels(DeviceLevelNews::AtStart);
    // 19: fixed steps until the next load.
    m_sliderPosition->setSingleStep(16000);
    m_sliderPosition->setPageStep(480000);
    // 20: the engine follows slider 1023; the time edit starts empty.
    if (m_pEngine != nullptr)
        m_pEngine->StorePosition(m_sliderPosition->value());
    m_strTime.clear();
    UpdateData(false);
    // The focus starts on Record (its ring shows from the start: showEvent).
    m_btnRecord->setFocus(Qt::OtherFocusReason);
    return true;
}

void CRecUtilDlg::TellSettingsNotSaved()
{
    const settings::StoreProblem& problem = m_pConfig->SaveProblem();
    if (m_bToldSettingsNotSaved || problem.error == 0)
        return;
    m_bToldSettingsNotSaved = true;
    ShowWindowMessage(platform::WithReason("The settings cannot be saved to " + problem.file, problem.error) +
                          ".\nRecording and playing go on with the settings as they are now; changes made "
                          "while the program runs are lost when it closes.",
                      kCaptionUtility, static_cast<int>(PromptIcon::Warning));
}

void CRecUtilDlg::RenderPictures()
{
    const int iconSide = std::min(m_btnOpen->width(), m_btnOpen->height()) - 6;
    // The window's own palette: its children take a new one only after the window heard of it.
    const QColor face = palette().color(QPalette::Button);
    m_btnOpen->setIcon(LoadArtIcon(IDI_OPEN, face));
    m_btnOpen->setIconSize(QSize(iconSide, iconSide));
    m_btnSave->setIcon(LoadArtIcon(IDI_SAVE, face));
    m_btnSave->setIconSize(QSize(iconSide, iconSide));
    const QColor window = palette().color(QPalette::Window);
    m_iconSpeaker->setPixmap(
        RenderArt(IDI_SPEAKER, QSize(kIconSide, kIconSide), devicePixelRatioF(), window));
    m_iconMicrophone->setPixmap(
        RenderArt(IDI_MICROPHONE, QSize(kIconSide, kIconSide), devicePixelRatioF(), window));
}

void CRecUtilDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_bInitialised)
        RenderPictures();
}

void CRecUtilDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Showing a window forgets how its focus last moved; a keyboard user must see it at once.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void CRecUtilDlg::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate)
    {
        m_strTime = m_editTime->text().toStdString();
        return;
    }
    SetTimeEditText(*m_editTime, QString::fromStdString(m_strTime));
}

void CRecUtilDlg::OnTimeTextUpdate()
{
    UpdateData(true);
}

// ---------------------------------------------------------------- commands and window

void CRecUtilDlg::OnCommand(int commandId)
{
    // While the converter works, nothing may start a second conversion or change the files and
    // folders it works on (their buttons and menu items are disabled; keys and callers end here).
    if (IsConverting())
    {
        switch (commandId)
        {
        case IDC_OPEN:
        case ID_FILE_OPEN:
        case IDC_SAVE:
        case ID_FILE_SAVE_AS:
        case ID_FILE_SAVE:
        case ID_OPTIONS_SETTINGS:
            return;
        default:
            break;
        }
    }
    switch (commandId)
    {
    case IDC_OPEN:
    case ID_FILE_OPEN:
        OnFileOpen();
        break;
    case IDC_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_FILE_SAVE:
        OnFileSaveAs();
        break;
    case ID_OPTIONS_SETTINGS:
        OnOptionsSettings();
        break;
    case ID_HELP_MANUAL:
    case ID_HELP:
        OnHelpManual();
        break;
    case ID_HELP_ABOUT:
        OnHelpAbout();
        break;
    case ID_APP_EXIT:
        // The way the close box goes, with whatever it asks first.
        close();
        break;
    default:
        break;
    }
}

void CRecUtilDlg::OnOptionsSettings()
{
    settings::COptionsDlg options(m_pConfig, &platform::CurrentWaveDeviceService(),
                                  m_pDeviceSelection != nullptr && *m_pDeviceSelection, nullptr);
    if (options.exec() == QDialog::Accepted)
    {
        (void)ReadConfiguration(); // as at construction: the defaults stand in
        // Other devices may have been chosen: sliders the user never set show their levels.
        {
            const QSignalBlocker quietMicrophone(m_sliderMicrophone);
            const QSignalBlocker quietSpeaker(m_sliderSpeaker);
            m_sliderMicrophone->setValue(VolumePositionFromLevel(m_nMicVolume));
            m_sliderSpeaker->setValue(VolumePositionFromLevel(m_nSpeakerVolume));
        }
        TakeDeviceLevels(DeviceLevelNews::AtStart);
    }
}

void CRecUtilDlg::OnHelpManual()
{
    const std::string manual = HelpManualPath(m_pConfig->InstallDirectory);
    // Nothing would show up otherwise: the desktop's opener reports a missing file, or no program for
    // it, only in its return value. The user is told where the manual is instead.
    std::error_code error;
    if (!std::filesystem::is_regular_file(manual, error))
    {
        ShowWindowMessage(ManualMissingText(manual), kCaptionUtility, static_cast<int>(PromptIcon::Warning));
        return;
    }
    const bool opened = m_urlOpener
                            ? m_urlOpener(manual)
                            : QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(manual)));
    if (!opened)
        ShowWindowMessage(ManualNotOpenedText(manual), kCaptionUtility,
                          static_cast<int>(PromptIcon::Information));
}

void CRecUtilDlg::OnHelpAbout()
{
    CAboutDlg about(nullptr);
    about.exec();
}

void CRecUtilDlg::SetFileChooser(IFileChooser* chooser)
{
    m_pChooser = chooser != nullptr ? chooser : m_pDefaultChooser.get();
}

QWidget* CRecUtilDlg::GetDlgItem(int id) const
{
    return settings::GetDlgItem(this, id);
}

QSlider* CRecUtilDlg::Slider(int id) const
{
    return qobject_cast<QSlider*>(GetDlgItem(id));
}

QAction* CRecUtilDlg::MenuCommand(int commandId) const
{
    for (QAction* action : {m_actOpen, m_actSaveAs, m_actSettings, m_actManual, m_actAbout, m_actQuit})
    {
        if (action != nullptr && action->data().toInt() == commandId)
            return action;
    }
    return nullptr;
}

QWidget* CRecUtilDlg::ViewFrame() const
{
    return m_wndViewFrame;
}

void CRecUtilDlg::SetTransportState(platform::TransportState state)
{
    m_transportState = state;
    // Paused and running look alike otherwise: the Pause button stays pushed in while paused, and
    // its tip says what a press does then.
    const bool paused = state == TransportState::PauseRecording || state == TransportState::PauseReplaying;
    m_btnPause->SetLatched(paused);
    m_btnPause->setToolTip(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
}

void CRecUtilDlg::SetVolumeLevels(std::uint32_t micLevel, std::uint32_t speakerLevel)
{
    m_nMicVolume = micLevel;
    m_nSpeakerVolume = speakerLevel;
}

void CRecUtilDlg::ShowWindowMessage(const std::string& text, const std::string& caption, int icon)
{
    platform::ShowMessage(text, caption, static_cast<PromptIcon>(icon), PromptButtons::Ok, true);
}

void CRecUtilDlg::EndDialog(int result)
{
    m_bEnded = true;
    m_nEndResult = result;
    if (isVisible())
        done(result);
}

void CRecUtilDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape never end the window: a stray key would end a recording without a question.
    // Enter still presses the push button that has the focus; the close box ends the window.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier)
    {
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button != nullptr && button->isEnabled())
            button->click();
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return;
    // F1 reaches the window from whichever control has the focus, as the framework's help command.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier)
    {
        OnCommand(ID_HELP);
        return;
    }
    QDialog::keyPressEvent(event);
}

void CRecUtilDlg::done(int result)
{
    // Said on the diagnostic channel: whether a close (close box, Alt+F4, log-out) reached the window
    // at all is otherwise seen only by what it leads to.
    platform::OutputDebugText("main window: asked to close\n");
    // A recording is never ended unasked: the transport finishes it and asks about the take first,
    // and closes the window itself once answered (a Cancel keeps it open).
    if (!m_bDestroyed && m_closeGuard && !m_closeGuard())
        return;
    // Closing the window stops a conversion under way; it then changes nothing.
    if (m_pConversion != nullptr)
        m_pConversion->Cancel();
    m_bEnded = true;
    m_nEndResult = result;
    if (!m_bDestroyed)
    {
        m_bDestroyed = true;
        OnDestroy();
    }
    QDialog::done(result);
}

void CRecUtilDlg::OnDestroy()
{
    if (m_transportStopper)
        m_transportStopper();
    settings::CWinPos().SavePlacement(this);
}

} // namespace tesmira::ui