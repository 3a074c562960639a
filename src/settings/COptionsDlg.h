#pragma once
// The settings dialog: the capture and playback devices and the five switches of the
// configuration record. It works on the application's record directly and saves it on OK;
// "Default" puts the defaults into the record and saves them at once.

#include "settings/CConfiguration.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tesmira::platform
{
class IWaveDeviceService;
}

namespace tesmira::settings
{

class CDialogUnits;

class COptionsDlg : public QDialog
{
    Q_OBJECT
public:
    // Template ids of the dialog and its controls.
    enum : int
    {
        IDD = 129,
        IDC_APPLY_AGC = 1026,
        IDC_APPLY_NR = 1033,
        IDC_APPLY_WHEN = 1036,
        IDC_AT_RECORDING = 1032,
        IDC_AT_PLAYBACK = 1035,
        IDC_LOOP_PLAYBACK = 1027,
        IDC_RECORD_FAR_END = 1038,
        IDC_RECORDING_DEVICES = 1034,
        IDC_PLAYBACK_DEVICES = 1037,
        IDC_OK = 1,
        IDC_CANCEL = 2,
        IDC_DEFAULT = 3,
    };

    // `config` is the application's record and `devices` the machine's wave devices; both outlive
    // the dialog. `deviceSelection` is the application's device-selection flag: the device lists
    // are enabled only when it is on.
    COptionsDlg(CConfiguration* config, const platform::IWaveDeviceService* devices, bool deviceSelection,
                QWidget* parent = nullptr);
    ~COptionsDlg() override;

    // OK: stores the devices and switches in the record, saves it and closes with the OK result.
    void accept() override;

    const std::string& RecordingDevice() const { return m_strRecordingDevice; }
    const std::string& PlaybackDevice() const { return m_strPlaybackDevice; }

protected:
    // Fills the controls and the device lists; runs when the dialog is first shown.
    virtual bool OnInitDialog(); // always true
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls(const CDialogUnits& units);
    void FillFromConfiguration();
    void UpdateDependentControls();
    // The far-end box can be ticked only where the device service can record what the chosen
    // playback device plays; otherwise it is disabled and its tooltip says why. Asks the service only
    // what it already knows (no sound-server call on the window's thread).
    void UpdateFarEndControl();
    void FillDeviceList(QComboBox* list, bool capture, const std::string& configured);
    // The entry `list` shows becomes the device OK stores, as if picked when it differs from `name`
    // (nothing changes when the list shows none).
    static void TakeShownDevice(const QComboBox* list, std::string& name, bool& picked);
    void OnDefault();
    void OnRecordingDeviceChanged();
    void OnPlaybackDeviceChanged();
    void OnAtRecordingClicked();
    void OnAtPlaybackClicked();

    CConfiguration* m_pConfig;
    const platform::IWaveDeviceService* m_pDevices;
    bool m_bDeviceSelection;
    bool m_bInitialised = false;
    // Whether the user chose an entry of the capture or the playback list.
    bool m_bRecordingDevicePicked = false;
    bool m_bPlaybackDevicePicked = false;

    std::string m_strRecordingDevice;
    std::string m_strPlaybackDevice;

    QCheckBox* m_chkApplyAGC = nullptr;
    QCheckBox* m_chkApplyNR = nullptr;
    QGroupBox* m_grpApplyWhen = nullptr;
    QRadioButton* m_radAtRecording = nullptr;
    QRadioButton* m_radAtPlayback = nullptr;
    QCheckBox* m_chkLoopPlayback = nullptr;
    QCheckBox* m_chkRecordFarEnd = nullptr;
    QFrame* m_sepDevices = nullptr;
    QLabel* m_lblRecordingDevices = nullptr;
    QComboBox* m_cmbRecordingDevices = nullptr;
    QLabel* m_lblPlaybackDevices = nullptr;
    QComboBox* m_cmbPlaybackDevices = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnDefault = nullptr;
};

} // namespace tesmira::settings
