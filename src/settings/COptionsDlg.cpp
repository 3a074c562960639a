#include "COptionsDlg.h"

#include "CDialogUnits.h"
#include "DialogControls.h"
#include "FontMatch.h"
#include "platform/IWaveDeviceService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

namespace tesmira::settings
{
namespace
{
// The template: 261 × 198 dialog units in "MS Sans Serif" 8.
constexpr int kTemplateWidth = 261;
constexpr int kTemplateHeight = 212;
// Everything below the far-end box sits this much lower than on the original template.
constexpr int kFarEndRow = 14;

constexpr const char* kFarEndHint =
    "Also records what the playback device plays (the other side of a call), mixed into the one file.";

// Places a control on its template rectangle. A control whose text needs more height than the
// template gives it (our fonts are a little taller than the template's) grows evenly about the
// rectangle's middle, so it keeps its place and its text is not clipped; a right-aligned label
// that needs more width grows to the left, so it still ends where its list begins.
void Place(QWidget* control, int id, const QRect& rect)
{
    SetDlgCtrlId(control, id);
    QRect placed = rect;
    const QSize needed = control->sizeHint();
    if (needed.height() > placed.height())
    {
        const int extra = needed.height() - placed.height();
        placed.adjust(0, -extra / 2, 0, extra - extra / 2);
    }
    const auto* label = qobject_cast<QLabel*>(control);
    if (label != nullptr && (label->alignment() & Qt::AlignRight) && needed.width() > placed.width())
        placed.setLeft(std::max(0, placed.right() + 1 - needed.width()));
    control->setGeometry(placed);
}

std::uint32_t Checked(const QAbstractButton* button)
{
    return button->isChecked() ? 1u : 0u;
}
} // namespace

COptionsDlg::COptionsDlg(CConfiguration* config, const platform::IWaveDeviceService* devices,
                         bool deviceSelection, QWidget* parent)
    : QDialog(parent), m_pConfig(config), m_pDevices(devices), m_bDeviceSelection(deviceSelection)
{
    setWindowTitle(QStringLiteral("Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(TemplateFont(QStringLiteral("MS Sans Serif"), 8));
    const CDialogUnits units(font());
    setFixedSize(units.ToPixelsX(kTemplateWidth), units.ToPixelsY(kTemplateHeight));
    CreateControls(units);
}

COptionsDlg::~COptionsDlg() = default;

void COptionsDlg::CreateControls(const CDialogUnits& units)
{
    m_chkApplyAGC = new QCheckBox(QStringLiteral("Apply Automatic Gain Control (AGC)"), this);
    Place(m_chkApplyAGC, IDC_APPLY_AGC, units.ToPixels(42, 17, 142, 10));
    m_chkApplyNR = new QCheckBox(QStringLiteral("Apply Noise Reduction (NR)"), this);
    Place(m_chkApplyNR, IDC_APPLY_NR, units.ToPixels(42, 31, 142, 10));

    m_grpApplyWhen = new QGroupBox(QStringLiteral("Apply algorithms when :"), this);
    SetDlgCtrlId(m_grpApplyWhen, IDC_APPLY_WHEN);
    m_grpApplyWhen->setGeometry(units.ToPixels(42, 47, 127, 44));
    m_radAtRecording = new QRadioButton(QStringLiteral("Recording"), this);
    Place(m_radAtRecording, IDC_AT_RECORDING, units.ToPixels(69, 60, 60, 10));
    m_radAtPlayback = new QRadioButton(QStringLiteral("Playing back"), this);
    Place(m_radAtPlayback, IDC_AT_PLAYBACK, units.ToPixels(69, 73, 61, 10));

    m_chkLoopPlayback = new QCheckBox(QStringLiteral("Loop Playback"), this);
    Place(m_chkLoopPlayback, IDC_LOOP_PLAYBACK, units.ToPixels(42, 100 + kFarEndRow, 142, 10));
    // With the recording options: the far end goes into the recording.
    m_chkRecordFarEnd = new QCheckBox(QStringLiteral("Record the far end too"), this);
    Place(m_chkRecordFarEnd, IDC_RECORD_FAR_END, units.ToPixels(42, 100, 142, 10));

    m_sepDevices = new QFrame(this);
    m_sepDevices->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    m_sepDevices->setGeometry(units.ToPixels(7, 117 + kFarEndRow, 247, 1).adjusted(0, 0, 0, 1));

    m_lblRecordingDevices = new QLabel(QStringLiteral("Tesmira Recording Devices:"), this);
    m_lblRecordingDevices->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(m_lblRecordingDevices, 0, units.ToPixels(14, 131 + kFarEndRow, 86, 8));
    m_lblPlaybackDevices = new QLabel(QStringLiteral("Playback Devices:"), this);
    m_lblPlaybackDevices->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(m_lblPlaybackDevices, 0, units.ToPixels(24, 148 + kFarEndRow, 76, 8));

    // A drop-down list's template height includes its open list; the closed box is one line high.
    const int itemHeight = QFontMetrics(font()).height() + 4;
    for (QComboBox** list : {&m_cmbRecordingDevices, &m_cmbPlaybackDevices})
    {
        *list = new QComboBox(this);
        (*list)->setInsertPolicy(QComboBox::NoInsert);
        (*list)->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    const QRect recordingList = units.ToPixels(107, 129 + kFarEndRow, 138, 118);
    const QRect playbackList = units.ToPixels(107, 146 + kFarEndRow, 138, 118);
    for (const auto& [list, id, rect] :
         {std::tuple{m_cmbRecordingDevices, int(IDC_RECORDING_DEVICES), recordingList},
          std::tuple{m_cmbPlaybackDevices, int(IDC_PLAYBACK_DEVICES), playbackList}})
    {
        SetDlgCtrlId(list, id);
        const int closedHeight = std::max(units.ToPixelsY(12), list->sizeHint().height());
        const int top = rect.top() + units.ToPixelsY(6) - closedHeight / 2;
        list->setGeometry(rect.left(), top, rect.width(), closedHeight);
        list->setMaxVisibleItems(std::max(1, (rect.height() - closedHeight) / itemHeight));
    }

    // The lists are known by their captions (a screen reader says "Playback Devices:" with the list).
    m_lblRecordingDevices->setBuddy(m_cmbRecordingDevices);
    m_lblPlaybackDevices->setBuddy(m_cmbPlaybackDevices);

    m_btnOK = new QPushButton(QStringLiteral("OK"), this);
    Place(m_btnOK, IDC_OK, units.ToPixels(45, 171 + kFarEndRow, 50, 14));
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    Place(m_btnCancel, IDC_CANCEL, units.ToPixels(106, 171 + kFarEndRow, 50, 14));
    m_btnDefault = new QPushButton(QStringLiteral("Default"), this);
    Place(m_btnDefault, IDC_DEFAULT, units.ToPixels(167, 171 + kFarEndRow, 50, 14));
    m_btnOK->setDefault(true);

    // Tab order follows the template's order.
    QWidget* order[] = {m_chkApplyAGC,     m_chkApplyNR,      m_radAtRecording,      m_radAtPlayback,
                        m_chkRecordFarEnd, m_chkLoopPlayback, m_cmbRecordingDevices, m_cmbPlaybackDevices,
                        m_btnOK,           m_btnCancel,       m_btnDefault};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_chkApplyAGC, &QCheckBox::clicked, this, &COptionsDlg::UpdateDependentControls);
    connect(m_chkApplyNR, &QCheckBox::clicked, this, &COptionsDlg::UpdateDependentControls);
    connect(m_radAtRecording, &QRadioButton::clicked, this, &COptionsDlg::OnAtRecordingClicked);
    connect(m_radAtPlayback, &QRadioButton::clicked, this, &COptionsDlg::OnAtPlaybackClicked);
    connect(m_cmbRecordingDevices, &QComboBox::activated, this, &COptionsDlg::OnRecordingDeviceChanged);
    connect(m_cmbPlaybackDevices, &QComboBox::activated, this, &COptionsDlg::OnPlaybackDeviceChanged);
    connect(m_btnOK, &QPushButton::clicked, this, &COptionsDlg::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &COptionsDlg::reject);
    connect(m_btnDefault, &QPushButton::clicked, this, &COptionsDlg::OnDefault);
}

void COptionsDlg::showEvent(QShowEvent* event)
{
    if (!m_bInitialised)
    {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

bool COptionsDlg::OnInitDialog()
{
    FillFromConfiguration();
    FillDeviceList(m_cmbRecordingDevices, true, m_pConfig->RecordingDevice);
    FillDeviceList(m_cmbPlaybackDevices, false, m_pConfig->PlaybackDevice);
    m_cmbRecordingDevices->setEnabled(m_bDeviceSelection);
    m_cmbPlaybackDevices->setEnabled(m_bDeviceSelection);
    UpdateFarEndControl();
    return true;
}

void COptionsDlg::FillFromConfiguration()
{
    m_strRecordingDevice = m_pConfig->RecordingDevice;
    m_strPlaybackDevice = m_pConfig->PlaybackDevice;
    m_chkApplyAGC->setChecked(m_pConfig->ApplyAGC != 0);
    m_chkApplyNR->setChecked(m_pConfig->ApplyNR != 0);
    m_chkLoopPlayback->setChecked(m_pConfig->LoopPlayback != 0);
    m_chkRecordFarEnd->setChecked(m_pConfig->RecordFarEnd != 0);
    // The two radio buttons exclude each other, so checking one clears the other.
    if (m_pConfig->ApplyAlgsAtRecordingTime != 0)
        m_radAtRecording->setChecked(true);
    else
        m_radAtPlayback->setChecked(true);
    if (m_pConfig->Usable())
        UpdateDependentControls();
}

void COptionsDlg::UpdateDependentControls()
{
    const bool anyAlgorithm = m_chkApplyAGC->isChecked() || m_chkApplyNR->isChecked();
    m_grpApplyWhen->setVisible(anyAlgorithm);
    m_radAtRecording->setVisible(anyAlgorithm);
    m_radAtPlayback->setVisible(anyAlgorithm);
    // Gain control is never applied without noise reduction.
    if (m_chkApplyAGC->isChecked())
    {
        m_chkApplyNR->setChecked(true);
        m_chkApplyNR->setEnabled(false);
    }
    else
    {
        m_chkApplyNR->setEnabled(true);
    }
}

void COptionsDlg::UpdateFarEndControl()
{
    // The list shows the playback devices in id order, so the entry shown is the device's id.
    const std::string why = m_pDevices == nullptr
                                ? std::string("No sound devices are known.")
                                : m_pDevices->FarEndUnavailable(m_cmbPlaybackDevices->currentIndex());
    m_chkRecordFarEnd->setEnabled(why.empty());
    m_chkRecordFarEnd->setToolTip(QString::fromStdString(why.empty() ? std::string(kFarEndHint) : why));
}

void COptionsDlg::FillDeviceList(QComboBox* list, bool capture, const std::string& configured)
{
    list->clear();
    int selected = -1;
    const int count = m_pDevices == nullptr ? 0
                      : capture             ? m_pDevices->CaptureDeviceCount()
                                            : m_pDevices->PlaybackDeviceCount();
    for (int id = 0; id < count; ++id)
    {
        const std::string name =
            capture ? m_pDevices->CaptureDeviceName(id) : m_pDevices->PlaybackDeviceName(id);
        list->addItem(QString::fromStdString(name));
        if (selected < 0 && name == configured)
            selected = id;
    }
    list->setCurrentIndex(count > 0 ? std::max(selected, 0) : -1);
}

void COptionsDlg::OnDefault()
{
    m_pConfig->SetDefaults();
    m_pConfig->Save();
    FillFromConfiguration();
}

void COptionsDlg::OnRecordingDeviceChanged()
{
    m_strRecordingDevice = m_cmbRecordingDevices->currentText().toStdString();
    m_bRecordingDevicePicked = true;
}

void COptionsDlg::OnPlaybackDeviceChanged()
{
    m_strPlaybackDevice = m_cmbPlaybackDevices->currentText().toStdString();
    m_bPlaybackDevicePicked = true;
    UpdateFarEndControl();
}

void COptionsDlg::OnAtRecordingClicked()
{
    m_radAtPlayback->setChecked(!m_radAtRecording->isChecked());
}

void COptionsDlg::OnAtPlaybackClicked()
{
    m_radAtRecording->setChecked(!m_radAtPlayback->isChecked());
}

void COptionsDlg::TakeShownDevice(const QComboBox* list, std::string& name, bool& picked)
{
    // What a list shows is what OK stores: a configured device that is not connected shows the list's
    // first entry, and keeping the missing name instead would make the next start fail to find it. A
    // shown entry that replaces the name counts as the user's pick, also one that stands for this run
    // only (the settings are read back from the store after OK).
    if (list->currentIndex() < 0)
        return;
    const std::string shown = list->currentText().toStdString();
    if (shown == name)
        return;
    name = shown;
    picked = true;
}

void COptionsDlg::accept()
{
    TakeShownDevice(m_cmbRecordingDevices, m_strRecordingDevice, m_bRecordingDevicePicked);
    TakeShownDevice(m_cmbPlaybackDevices, m_strPlaybackDevice, m_bPlaybackDevicePicked);
    m_pConfig->RecordingDevice = m_strRecordingDevice;
    m_pConfig->PlaybackDevice = m_strPlaybackDevice;
    // A device the user picked is the user's choice, even one that stands for this run only (the
    // demo's): it is stored from now on.
    if (m_bRecordingDevicePicked)
        std::erase(m_pConfig->RunOnlyRecordingDevices, m_strRecordingDevice);
    if (m_bPlaybackDevicePicked)
        std::erase(m_pConfig->RunOnlyPlaybackDevices, m_strPlaybackDevice);
    m_pConfig->ApplyAGC = Checked(m_chkApplyAGC);
    m_pConfig->ApplyNR = Checked(m_chkApplyNR);
    m_pConfig->ApplyAlgsAtRecordingTime = Checked(m_radAtRecording);
    m_pConfig->LoopPlayback = Checked(m_chkLoopPlayback);
    // A disabled box shows the stored choice unchanged, so storing what it shows keeps it.
    m_pConfig->RecordFarEnd = Checked(m_chkRecordFarEnd);
    m_pConfig->Save();
    QDialog::accept();
}

} // namespace tesmira::settings
