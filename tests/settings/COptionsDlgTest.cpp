/*
 * Drives the settings dialog as a user would, with synthetic clicks and keys, and checks the
 * outcome in the controls, in the CConfiguration record and in the settings file. A test first
 * prepares the record and the fake device lists and then opens the dialog, which shows them as
 * they stand at that moment. Click and Choose act on controls looked up by id, and Stored reads
 * the file, which tells what OK or Default wrote from what merely sits in the record. GoogleTest
 * builds a new fixture for each test, so sandbox, record and device lists start afresh.
 */
#include "settings/COptionsDlg.h"

#include "GuiApplication.h"
#include "TestSandbox.h"
#include "platform/NoWaveDevices.h"
#include "platform/alsa/AlsaWaveDeviceService.h"
#include "platform/virtual/VirtualWaveDeviceService.h"
#include "settings/CConfiguration.h"
#include "settings/DialogControls.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tesmira::settings
{
namespace
{

// Wave devices by name, in device order.
class FakeWaveDevices : public platform::NoWaveDevices
{
public:
    // The position in the vector is the device id, so tests address devices by index, and two
    // entries may carry the same name.
    std::vector<std::string> capture;
    std::vector<std::string> playback;
    // The playback devices whose far end can be recorded (as the sound server's sinks).
    std::vector<std::string> farEndSpeakers;

    // An empty result means that the far end can be recorded; any other text is the reason why
    // not. The match is by name, so one entry in farEndSpeakers covers every playback device with
    // that name.
    std::string FarEndUnavailable(int id) const override
    {
        const std::string name = Name(playback, id);
        if (std::find(farEndSpeakers.begin(), farEndSpeakers.end(), name) != farEndSpeakers.end())
            return {};
        return "The sound server has no such playback device.";
    }
    int CaptureDeviceCount() const override { return static_cast<int>(capture.size()); }
    std::string CaptureDeviceName(int id) const override { return Name(capture, id); }
    int PlaybackDeviceCount() const override { return static_cast<int>(playback.size()); }
    std::string PlaybackDeviceName(int id) const override { return Name(playback, id); }

private:
    // An id outside the list, such as -1, gives an empty name. The sign is tested before the cast,
    // as a negative id cast to size_t would become a huge index.
    static std::string Name(const std::vector<std::string>& names, int id)
    {
        return id >= 0 && id < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(id)]
                                                              : std::string();
    }
};

class OptionsDlgTest : public ::testing::Test
{
protected:
    OptionsDlgTest()
    {
        // As at the main window's start: the record was saved by its construction and loads.
        EXPECT_TRUE(m_config.Load());
        // The tests count on these positions: capture entries 0 and 2 share a name with the
        // microphone between them, and playback has the speakers at 0 and the phone at 1. A test
        // that needs other devices replaces the lists before it opens the dialog.
        m_devices.capture = {"Olvek Phone 40", "Built-in Microphone", "Olvek Phone 40"};
        m_devices.playback = {"Built-in Speakers", "Olvek Phone 40"};
    }

    // Opens the dialog on the record as it stands now.
    COptionsDlg& Open(bool deviceSelection = true)
    {
        // A test may call Open again to see what the previous dialog left behind. The assignment
        // deletes that dialog, so control pointers and references taken from it must not be used
        // afterwards.
        m_dialog = std::make_unique<COptionsDlg>(&m_config, &m_devices, deviceSelection);
        m_dialog->show();
        return *m_dialog;
    }

    // A control of another class than T comes out of the cast as null and fails the test with its
    // id in the message. The check is EXPECT_NE because GoogleTest's fatal ASSERT macros cannot be
    // used in a function that returns a value.
    template <class T> T* Control(int id) const
    {
        auto* control = qobject_cast<T*>(GetDlgItem(m_dialog.get(), id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    // Clicks a button on its box (a check box's text may end before the control's middle).
    void Click(int id) const
    {
        QAbstractButton* button = Control<QAbstractButton>(id);
        // Whatever is not a push button, here check boxes and radio buttons, is clicked 6 pixels
        // from its left edge at half its height. For a push button the default QPoint makes QTest
        // click the centre.
        const bool box = qobject_cast<QPushButton*>(button) == nullptr;
        QTest::mouseClick(button, Qt::LeftButton, {}, box ? QPoint(6, button->height() / 2) : QPoint());
    }

    // Picks an entry of a device list as the user does.
    void Choose(int id, int index) const
    {
        QComboBox* list = Control<QComboBox>(id);
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so
        // the signal is raised by hand. It goes out even if the index does not change, and that is
        // how picking the device already shown is simulated.
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    QVariant Stored(const char* name) const
    {
        const auto file = m_sandbox.ConfigHome() / "Olvek" / "TesmiraRecording.conf";
        // The value comes from the settings file and not from m_config, so a change that was made
        // to the record but not saved does not show up here. A missing key gives an invalid
        // QVariant, which reads as 0 or as an empty string.
        QSettings store(QString::fromStdString(file.string()), QSettings::IniFormat);
        return store.value(QString::fromLatin1(name));
    }

    // The order of these members matters. The application must exist before any widget, and the
    // sandbox must stand before the record, which saves itself while it is constructed. m_dialog
    // comes last, so it is destroyed first, while the record and the devices it points to are
    // still alive.
    QApplication& m_application = test::GuiApplication();
    test::TestSandbox m_sandbox;
    CConfiguration m_config;
    FakeWaveDevices m_devices;
    std::unique_ptr<COptionsDlg> m_dialog;
};

TEST_F(OptionsDlgTest, BuildsTheTemplatesControls)
{
    COptionsDlg& dialog = Open();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Settings"));
    const std::vector<std::pair<int, QString>> texts{
        {COptionsDlg::IDC_APPLY_AGC, "Apply Automatic Gain Control (AGC)"},
        {COptionsDlg::IDC_APPLY_NR, "Apply Noise Reduction (NR)"},
        {COptionsDlg::IDC_AT_RECORDING, "Recording"},
        {COptionsDlg::IDC_AT_PLAYBACK, "Playing back"},
        {COptionsDlg::IDC_LOOP_PLAYBACK, "Loop Playback"},
        {COptionsDlg::IDC_OK, "OK"},
        {COptionsDlg::IDC_CANCEL, "Cancel"},
        {COptionsDlg::IDC_DEFAULT, "Default"}};
    for (const auto& [id, text] : texts)
        EXPECT_EQ(Control<QAbstractButton>(id)->text(), text) << id;
    EXPECT_EQ(Control<QGroupBox>(COptionsDlg::IDC_APPLY_WHEN)->title(),
              QStringLiteral("Apply algorithms when :"));
    // Left edges follow the template: 42 units for the switches, 107 for the lists.
    const int unitsPerFour = Control<QWidget>(COptionsDlg::IDC_APPLY_AGC)->x() * 4 / 42;
    // unitsPerFour is the horizontal base unit worked back from one control: with a base width of
    // 6, 42 units lie at 63 pixels, and 63 * 4 / 42 = 6. The list is then expected near 107 * 6 /
    // 4 = 160, and the tolerance of 2 absorbs the rounding, as the exact value is 160.5. The lower
    // bound rules out a control left at x = 0, for which both sides could agree trivially.
    EXPECT_GT(unitsPerFour, 3);
    EXPECT_NEAR(Control<QWidget>(COptionsDlg::IDC_RECORDING_DEVICES)->x(), 107 * unitsPerFour / 4, 2);
    // Enter presses the default button, which the modal test further down relies on.
    EXPECT_TRUE(Control<QPushButton>(COptionsDlg::IDC_OK)->isDefault());
}

TEST_F(OptionsDlgTest, AgcForcesNoiseReductionAndOkStoresIt)
{
    // The record holds a pair the dialog does not show as it is: with AGC on, the NR box appears
    // checked and locked although ApplyNR is 0.
    m_config.ApplyAGC = 1;
    m_config.ApplyNR = 0;
    Open();
    QCheckBox* nr = Control<QCheckBox>(COptionsDlg::IDC_APPLY_NR);
    EXPECT_TRUE(nr->isChecked());
    EXPECT_FALSE(nr->isEnabled());

    // Unchecking AGC frees NR, which stays checked.
    Click(COptionsDlg::IDC_APPLY_AGC);
    EXPECT_TRUE(nr->isEnabled());
    EXPECT_TRUE(nr->isChecked());
    // AGC goes back on before OK. ApplyNR then changes from 0 to 1 in the record and in the file,
    // although the NR box itself was not clicked.
    Click(COptionsDlg::IDC_APPLY_AGC);

    Click(COptionsDlg::IDC_OK);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_config.ApplyAGC, 1u);
    EXPECT_EQ(m_config.ApplyNR, 1u);
    EXPECT_EQ(Stored("Apply NR").toUInt(), 1u);
}

TEST_F(OptionsDlgTest, BothSwitchesOffHideTheGroupButOkStoresTheRadioButton)
{
    m_config.ApplyAGC = 0;
    m_config.ApplyNR = 0;
    m_config.ApplyAlgsAtRecordingTime = 0;
    Open();
    // isHidden tells whether the control itself was hidden, which stays apart from whether its
    // parent is on screen. The radio buttons keep their state while hidden, so the playback choice
    // can still be read below.
    for (int id : {COptionsDlg::IDC_APPLY_WHEN, COptionsDlg::IDC_AT_RECORDING, COptionsDlg::IDC_AT_PLAYBACK})
        EXPECT_TRUE(Control<QWidget>(id)->isHidden()) << id;
    EXPECT_TRUE(Control<QRadioButton>(COptionsDlg::IDC_AT_PLAYBACK)->isChecked());

    // One switch is enough to bring the group back, and it has to be visible before a radio button
    // in it can be clicked.
    Click(COptionsDlg::IDC_APPLY_NR);
    for (int id : {COptionsDlg::IDC_APPLY_WHEN, COptionsDlg::IDC_AT_RECORDING, COptionsDlg::IDC_AT_PLAYBACK})
        EXPECT_FALSE(Control<QWidget>(id)->isHidden()) << id;
    Click(COptionsDlg::IDC_AT_RECORDING);
    EXPECT_FALSE(Control<QRadioButton>(COptionsDlg::IDC_AT_PLAYBACK)->isChecked());
    // With NR off again the group is hidden when OK is pressed, yet the choice made in it is
    // stored: ApplyAlgsAtRecordingTime goes from 0 to 1.
    Click(COptionsDlg::IDC_APPLY_NR);
    EXPECT_TRUE(Control<QWidget>(COptionsDlg::IDC_APPLY_WHEN)->isHidden());

    Click(COptionsDlg::IDC_LOOP_PLAYBACK);
    Click(COptionsDlg::IDC_OK);
    EXPECT_EQ(m_config.ApplyNR, 0u);
    EXPECT_EQ(m_config.ApplyAlgsAtRecordingTime, 1u);
    EXPECT_EQ(m_config.LoopPlayback, 1u);
    EXPECT_EQ(Stored("Apply Algs at Recording time").toUInt(), 1u);
}

TEST_F(OptionsDlgTest, WithoutLoadedSettingsTheDependentControlsAreLeftAsTheTemplateMadeThem)
{
    // This is the same record, AGC on and NR off, that gives a checked and locked NR box in
    // AgcForcesNoiseReductionAndOkStoresIt. Clearing Loaded is what makes the difference: the NR
    // box stays free and unchecked, and the group stays shown.
    m_config.Loaded = false;
    m_config.ApplyAGC = 1;
    m_config.ApplyNR = 0;
    Open();
    EXPECT_TRUE(Control<QWidget>(COptionsDlg::IDC_APPLY_NR)->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(COptionsDlg::IDC_APPLY_NR)->isChecked());
    EXPECT_FALSE(Control<QWidget>(COptionsDlg::IDC_APPLY_WHEN)->isHidden());
}

TEST_F(OptionsDlgTest, DefaultSavesAtOnceAndCancelKeepsIt)
{
    m_config.RecordingDevice = "Olvek Phone 40";
    m_config.ApplyAGC = 1;
    m_config.ApplyNR = 1;
    m_config.LoopPlayback = 1;
    // Saving first puts ones and a device name into the file, so the zeros read after Default must
    // have been written by it, and the name that is still there must have survived it.
    m_config.Save();
    Open();
    Click(COptionsDlg::IDC_DEFAULT);
    // These checks run before the dialog is closed: Default has already changed both the record
    // and the file without waiting for OK.
    EXPECT_EQ(m_config.ApplyAGC, 0u);
    EXPECT_EQ(m_config.LoopPlayback, 0u);
    EXPECT_EQ(Stored("Apply AGC").toUInt(), 0u);
    EXPECT_EQ(Stored("Loop Playback").toUInt(), 0u);
    EXPECT_FALSE(Control<QCheckBox>(COptionsDlg::IDC_APPLY_AGC)->isChecked());
    // The group hides when both switches are off, so this also shows that NR was cleared along
    // with AGC.
    EXPECT_TRUE(Control<QWidget>(COptionsDlg::IDC_APPLY_WHEN)->isHidden());
    EXPECT_EQ(m_dialog->RecordingDevice(), "");
    // The lists are not refilled.
    EXPECT_EQ(Control<QComboBox>(COptionsDlg::IDC_RECORDING_DEVICES)->currentIndex(), 0);

    // Cancel does not bring back the values from before Default; the record keeps its zeros.
    Click(COptionsDlg::IDC_CANCEL);
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_EQ(m_config.ApplyAGC, 0u);
    // An empty device name never replaces a stored one.
    EXPECT_EQ(Stored("Recording Device").toString(), QStringLiteral("Olvek Phone 40"));
}

// What the lists show when OK is pressed is what is stored: a configured device that is not connected
// shows the first entry, and that entry is stored (keeping the missing name made the next Record fail).
TEST_F(OptionsDlgTest, OkStoresTheDevicesTheListsShow)
{
    // No capture device has this name, so the list falls back to entry 0. The playback name is
    // connected and selects its own entry, index 1.
    m_config.RecordingDevice = "Olvek Phone 90";
    m_config.PlaybackDevice = "Olvek Phone 40";
    m_config.Save();
    Open();
    QComboBox* capture = Control<QComboBox>(COptionsDlg::IDC_RECORDING_DEVICES);
    ASSERT_EQ(capture->count(), 3);
    EXPECT_EQ(capture->currentIndex(), 0);
    EXPECT_EQ(Control<QComboBox>(COptionsDlg::IDC_PLAYBACK_DEVICES)->currentIndex(), 1);
    Click(COptionsDlg::IDC_OK);
    EXPECT_EQ(m_config.RecordingDevice, "Olvek Phone 40");
    EXPECT_EQ(Stored("Recording Device").toString(), QStringLiteral("Olvek Phone 40"));
    EXPECT_EQ(m_config.PlaybackDevice, "Olvek Phone 40") << "a connected device stays as it was";
    EXPECT_EQ(Stored("Playback Device").toString(), QStringLiteral("Olvek Phone 40"));

    // After "Default" the lists keep their entries, and OK stores what they show.
    Open();
    Choose(COptionsDlg::IDC_RECORDING_DEVICES, 1);
    // Default empties the dialog's device name but leaves the list on entry 1. OK goes by the
    // list, so the microphone is stored and not an empty name.
    Click(COptionsDlg::IDC_DEFAULT);
    Click(COptionsDlg::IDC_OK);
    EXPECT_EQ(Stored("Recording Device").toString(), QStringLiteral("Built-in Microphone"));
    EXPECT_EQ(Stored("Playback Device").toString(), QStringLiteral("Olvek Phone 40"));
}

// With only the demo's devices connected, a missing device shows a demo device, and OK stores it as
// it stores any device shown in place of a missing one; a demo device that was already the configured
// one is still not stored unless picked (the RunOnlyDeviceNames table).
TEST_F(OptionsDlgTest, AShownDemoDeviceReplacingAMissingOneIsStored)
{
    // Both configured names are missing from the lists set below, so each list shows its entry 0.
    // Nothing is picked by hand: the difference between the configured name and the shown one is
    // enough for OK to store the new name, even though it is marked as run-only.
    m_config.RecordingDevice = "Olvek Phone 40";
    m_config.PlaybackDevice = "Olvek Phone 40";
    m_config.Save();
    m_devices.capture = {"Virtual Speakerphone"};
    m_devices.playback = {"Virtual Speakerphone"};
    m_config.RunOnlyRecordingDevices = m_devices.capture;
    m_config.RunOnlyPlaybackDevices = m_devices.playback;
    Open();
    Click(COptionsDlg::IDC_OK);
    EXPECT_EQ(m_config.RecordingDevice, "Virtual Speakerphone");
    EXPECT_EQ(Stored("Recording Device").toString(), QStringLiteral("Virtual Speakerphone"));
    EXPECT_EQ(Stored("Playback Device").toString(), QStringLiteral("Virtual Speakerphone"));
}

TEST_F(OptionsDlgTest, ChosenDeviceIsStoredOnOkAndNotOnCancel)
{
    m_config.RecordingDevice = "Olvek Phone 40";
    m_config.Save();
    Open();
    // The pick alone must not reach the record: after Cancel both the record and the file still
    // hold the old name.
    Choose(COptionsDlg::IDC_RECORDING_DEVICES, 1);
    Click(COptionsDlg::IDC_CANCEL);
    EXPECT_EQ(m_config.RecordingDevice, "Olvek Phone 40");
    EXPECT_EQ(Stored("Recording Device").toString(), QStringLiteral("Olvek Phone 40"));

    Open();
    // The same pick is repeated in a new dialog, this time together with a playback device, and OK
    // carries both names into the record.
    Choose(COptionsDlg::IDC_RECORDING_DEVICES, 1);
    Choose(COptionsDlg::IDC_PLAYBACK_DEVICES, 0);
    Click(COptionsDlg::IDC_OK);
    EXPECT_EQ(m_config.RecordingDevice, "Built-in Microphone");
    EXPECT_EQ(m_config.PlaybackDevice, "Built-in Speakers");
    EXPECT_EQ(Stored("Recording Device").toString(), QStringLiteral("Built-in Microphone"));
}

// Device names that stand for this run only (the demo speakerphone's) are stored only when the user
// picks them in a list; OK for anything else leaves the stored names as they were.
struct RunOnlyCase
{
    const char* name;
    int pickedCapture;  // the entry chosen in the capture list, -1 for none
    int pickedPlayback; // the same for the playback list
    // The names expected in the file after OK, where an empty string means that no run-only name
    // was written.
    const char* storedRecording;
    const char* storedPlayback;
};

// OptionsDlgTest is a plain fixture, so the parameter support comes from WithParamInterface as a
// second base. TestWithParam would bring in a second ::testing::Test.
class RunOnlyDeviceNames : public OptionsDlgTest, public ::testing::WithParamInterface<RunOnlyCase>
{
};

TEST_P(RunOnlyDeviceNames, AreStoredOnlyWhenPicked)
{
    const RunOnlyCase& c = GetParam();
    m_devices.capture = {"Virtual Speakerphone", "Virtual Headset"};
    m_devices.playback = {"Virtual Speakerphone", "Virtual Headset"};
    m_config.RunOnlyRecordingDevices = m_devices.capture;
    m_config.RunOnlyPlaybackDevices = m_devices.playback;
    // The names go into the record without a Save, so the file does not contain them yet. A
    // run-only name found there later must have been written by OK.
    m_config.RecordingDevice = "Virtual Speakerphone";
    m_config.PlaybackDevice = "Virtual Speakerphone";
    Open();
    if (c.pickedCapture >= 0)
        Choose(COptionsDlg::IDC_RECORDING_DEVICES, c.pickedCapture);
    if (c.pickedPlayback >= 0)
        Choose(COptionsDlg::IDC_PLAYBACK_DEVICES, c.pickedPlayback);
    // Loop Playback is switched on as a control value: reading back 1 proves that OK did save, so
    // an empty device name in the file is not just the result of a save that did not happen.
    Click(COptionsDlg::IDC_LOOP_PLAYBACK);
    Click(COptionsDlg::IDC_OK);

    EXPECT_EQ(Stored("Recording Device").toString().toStdString(), c.storedRecording);
    EXPECT_EQ(Stored("Playback Device").toString().toStdString(), c.storedPlayback);
    EXPECT_EQ(Stored("Loop Playback").toUInt(), 1u) << "the rest of the settings is stored as usual";
}

// The second row picks entry 0, which is already shown: the activated signal alone counts as a
// pick, so the capture name is stored while the untouched playback list leaves its name empty. The
// lambda uses the row's name in the test name, so names must be unique and hold just letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RunOnlyDeviceNames,
    ::testing::Values(RunOnlyCase{"NothingPicked", -1, -1, "", ""},
                      RunOnlyCase{"SameDevicePickedAgain", 0, -1, "Virtual Speakerphone", ""},
                      RunOnlyCase{"OtherDevicesPicked", 1, 1, "Virtual Headset", "Virtual Headset"}),
    [](const ::testing::TestParamInfo<RunOnlyCase>& info) { return std::string(info.param.name); });

TEST_F(OptionsDlgTest, DuplicateNamesAreAllListedAndTheFirstIsSelected)
{
    m_config.RecordingDevice = "Olvek Phone 40";
    Open();
    QComboBox* capture = Control<QComboBox>(COptionsDlg::IDC_RECORDING_DEVICES);
    // One row per device in device order keeps the row number equal to the device id, which would
    // be lost if equal names were merged. The configured name fits rows 0 and 2, and the first one
    // is selected.
    ASSERT_EQ(capture->count(), 3);
    EXPECT_EQ(capture->itemText(0), QStringLiteral("Olvek Phone 40"));
    EXPECT_EQ(capture->itemText(1), QStringLiteral("Built-in Microphone"));
    EXPECT_EQ(capture->itemText(2), QStringLiteral("Olvek Phone 40"));
    EXPECT_EQ(capture->currentIndex(), 0);
}

TEST_F(OptionsDlgTest, DeviceSelectionFlagEnablesTheLists)
{
    // The second Open replaces the first dialog, so the flag is checked on two separately built
    // dialogs over the same record.
    for (const bool selection : {true, false})
    {
        Open(selection);
        EXPECT_EQ(Control<QWidget>(COptionsDlg::IDC_RECORDING_DEVICES)->isEnabled(), selection);
        EXPECT_EQ(Control<QWidget>(COptionsDlg::IDC_PLAYBACK_DEVICES)->isEnabled(), selection);
    }
}

TEST_F(OptionsDlgTest, NoDevicesLeaveTheListsEmptyAndOkStoresTheNames)
{
    m_devices.capture.clear();
    m_devices.playback.clear();
    m_config.RecordingDevice = "Olvek Phone 40";
    Open();
    // An empty combo box has the index -1. There is no shown entry that could replace the
    // configured name, so OK leaves it alone, unlike the case where a missing device falls back to
    // entry 0.
    EXPECT_EQ(Control<QComboBox>(COptionsDlg::IDC_RECORDING_DEVICES)->currentIndex(), -1);
    Click(COptionsDlg::IDC_OK);
    EXPECT_EQ(m_config.RecordingDevice, "Olvek Phone 40");
}

// Renders the dialog as a user sees it; with TESMIRA_SCREENSHOT_DIR set, the picture is written
// there as settings-dialog.png (the documentation's screenshot comes from here).
TEST_F(OptionsDlgTest, RendersEveryControlInsideTheDialog)
{
    m_devices.capture = {"Olvek Speakerphone 410", "HDA Intel PCH: ALC3246 Analog"};
    m_devices.playback = {"HDA Intel PCH: ALC3246 Analog", "Olvek Speakerphone 410"};
    // The far end is available for the configured playback device, so the picture shows the
    // far-end box enabled and checked.
    m_devices.farEndSpeakers = {"Olvek Speakerphone 410"};
    m_config.ApplyNR = 1;
    m_config.RecordFarEnd = 1;
    m_config.RecordingDevice = "Olvek Speakerphone 410";
    m_config.PlaybackDevice = "Olvek Speakerphone 410";
    COptionsDlg& dialog = Open();
    // Pending layout and paint events are handled before the geometry is read and the picture is
    // taken.
    QCoreApplication::processEvents();
    // geometry() is in the coordinates of the parent, so it can be compared with the dialog's
    // rectangle just for direct children. Deeper widgets, such as the parts inside a combo box,
    // would be measured from another origin.
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    {
        if (!child->isHidden())
        {
            EXPECT_TRUE(dialog.rect().contains(child->geometry())) << GetDlgCtrlId(child);
        }
    }
    const QImage picture = dialog.grab().toImage();
    // grab() returns device pixels, so the two sizes agree at a device pixel ratio of 1.
    ASSERT_EQ(picture.size(), dialog.size());
    if (const char* folder = std::getenv("TESMIRA_SCREENSHOT_DIR"))
    {
        // QImage::save does not create folders, so the folder named by the variable must already
        // exist or the test fails here.
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/settings-dialog.png")));
    }
}

// Where the backend cannot hear what a loudspeaker plays, the far-end box is disabled, still shows
// the stored choice (OK keeps it) and its tooltip says why.
TEST_F(OptionsDlgTest, FarEndBoxIsDisabledWithTheReasonUnderAlsaAndTheDemoDevices)
{
    m_config.RecordFarEnd = 1;
    const platform::AlsaWaveDeviceService alsa([](const std::string&, bool) { return std::optional<int>(); });
    const platform::VirtualWaveDeviceService demo{platform::VirtualScenario{}};
    // The third case uses the fixture's devices with farEndSpeakers left empty, so every playback
    // device reports the reason. It also comes last: the final dialog outlives the locals alsa and
    // demo, and its device pointer then refers to a fixture member.
    const std::vector<std::tuple<const char*, const platform::IWaveDeviceService*, QString>> cases{
        {"ALSA", &alsa, QStringLiteral("With ALSA the program cannot hear what the loudspeaker plays")},
        {"demo", &demo, QStringLiteral("The demo speakerphone has no far end")},
        {"sound server without that sink", &m_devices,
         QStringLiteral("The sound server has no such playback device.")}};
    for (const auto& [name, devices, why] : cases)
    {
        SCOPED_TRACE(name);
        // Open would pass m_devices, so the dialog is built here with the service of the case.
        m_dialog = std::make_unique<COptionsDlg>(&m_config, devices, true);
        m_dialog->show();
        QCheckBox* box = Control<QCheckBox>(COptionsDlg::IDC_RECORD_FAR_END);
        EXPECT_EQ(box->text(), QStringLiteral("Record the far end too"));
        EXPECT_FALSE(box->isEnabled());
        EXPECT_TRUE(box->isChecked()) << "the stored choice is shown";
        EXPECT_TRUE(box->toolTip().startsWith(why)) << box->toolTip().toStdString();
        Click(COptionsDlg::IDC_OK);
        // RecordFarEnd was set in the record without a Save, so in the first round this 1 was
        // written by OK, although the box is disabled.
        EXPECT_EQ(Stored("Record Far End").toUInt(), 1u);
    }
}

// With the sound server the box follows the playback device shown; OK stores it, Default clears it.
TEST_F(OptionsDlgTest, FarEndBoxFollowsThePlaybackDeviceAndIsStoredOnOk)
{
    m_devices.farEndSpeakers = {"Olvek Phone 40"};
    m_config.PlaybackDevice = "Olvek Phone 40";
    Open();
    QCheckBox* box = Control<QCheckBox>(COptionsDlg::IDC_RECORD_FAR_END);
    EXPECT_FALSE(box->isChecked()) << "off unless turned on";
    ASSERT_TRUE(box->isEnabled());
    EXPECT_TRUE(box->toolTip().contains(QStringLiteral("other side of a call")));
    // The box is ticked while the phone, playback entry 1, is shown. This has to come before the
    // switch to entry 0, because a disabled box ignores clicks.
    Click(COptionsDlg::IDC_RECORD_FAR_END);
    Choose(COptionsDlg::IDC_PLAYBACK_DEVICES, 0);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->toolTip(), QStringLiteral("The sound server has no such playback device."));
    // Going back to entry 1 enables the box again, and the tick made before the detour is what OK
    // stores.
    Choose(COptionsDlg::IDC_PLAYBACK_DEVICES, 1);
    EXPECT_TRUE(box->isEnabled());
    Click(COptionsDlg::IDC_OK);
    EXPECT_EQ(m_config.RecordFarEnd, 1u);
    EXPECT_EQ(Stored("Record Far End").toUInt(), 1u);

    Open();
    Click(COptionsDlg::IDC_DEFAULT);
    EXPECT_FALSE(Control<QCheckBox>(COptionsDlg::IDC_RECORD_FAR_END)->isChecked());
    // The dialog is still open here, so Default has written the 0 by itself.
    EXPECT_EQ(Stored("Record Far End").toUInt(), 0u);
}

TEST_F(OptionsDlgTest, ModalRunEndsWithOkOnEnterAndCancelOnEscape)
{
    m_dialog = std::make_unique<COptionsDlg>(&m_config, &m_devices, true);
    // exec() does not return until the dialog closes, so the key press is queued beforehand and
    // delivered by the event loop that exec() runs. The lambda reads m_dialog when it fires, so
    // the dialog must already be assigned. As the timer's context object, the dialog also cancels
    // the call if it is destroyed first.
    QTimer::singleShot(0, m_dialog.get(), [this] { QTest::keyClick(m_dialog.get(), Qt::Key_Return); });
    EXPECT_EQ(m_dialog->exec(), QDialog::Accepted);

    m_dialog = std::make_unique<COptionsDlg>(&m_config, &m_devices, true);
    QTimer::singleShot(0, m_dialog.get(), [this] { QTest::keyClick(m_dialog.get(), Qt::Key_Escape); });
    EXPECT_EQ(m_dialog->exec(), QDialog::Rejected);
}

// A screen reader says a list's caption with it: the caption is the list's buddy, and Qt's bridge
// reads it as the list's label.
TEST_F(OptionsDlgTest, TheDeviceListsAreLabelledByTheirCaptions)
{
    COptionsDlg& dialog = Open();
    // Both elements have the type pair<int, const char*>, since a braced list in a range-based for
    // needs one common type.
    for (const auto& [id, caption] :
         {std::pair{int(COptionsDlg::IDC_RECORDING_DEVICES), "Tesmira Recording Devices:"},
          std::pair{int(COptionsDlg::IDC_PLAYBACK_DEVICES), "Playback Devices:"}})
    {
        // The label is searched by its visible text, so a changed caption must be changed in the
        // list above too, or the ASSERT below stops the test.
        QLabel* label = nullptr;
        for (QLabel* candidate : dialog.findChildren<QLabel*>())
            if (candidate->text() == QLatin1String(caption))
                label = candidate;
        ASSERT_NE(label, nullptr) << caption;
        EXPECT_EQ(label->buddy(), Control<QComboBox>(id)) << caption;
        bool labelled = false;
        // The relation is read from the combo box's side: Qt lists the objects that act as its
        // label, and one of them must carry the caption as its accessible name.
        for (const auto& [other, relation] :
             QAccessible::queryAccessibleInterface(Control<QComboBox>(id))->relations(QAccessible::Label))
            labelled = labelled || other->text(QAccessible::Name) == QLatin1String(caption);
        EXPECT_TRUE(labelled) << caption;
    }
}

} // namespace
} // namespace tesmira::settings
