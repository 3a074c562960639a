// Settings, OK, Record: the device the settings dialog shows is the one the window records from, also
// when the stored device is not connected (it used to keep the missing name, and Record failed with
// "Can't identify Tesmira's USB device"). On the demo speakerphone, through the window's menu.

#include "DemoWindow.h"
#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "platform/RecordingPrompt.h"
#include "settings/COptionsDlg.h"
#include "settings/DialogControls.h"
#include "transport/TransportState.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace tesmira::ui
{
namespace
{

TEST(SettingsOk, WithTheStoredDeviceMissingRecordsFromTheDeviceTheDialogShowed)
{
    test::TestSandbox sandbox;
    platform::RecordingPrompt prompt;
    test::DemoWindow demo(sandbox, prompt,
                          [](settings::CConfiguration& config)
                          {
                              config.RecordingDevice =
                                  "Olvek Phone 40"; // chosen on another day, unplugged now
                              config.PlaybackDevice = "Olvek Phone 40";
                          });
    if (!demo.ok && test::DemoScenario().empty())
        GTEST_SKIP() << demo.error;
    ASSERT_TRUE(demo.ok) << demo.error;
    CRecUtilDlg& window = demo.Window();

    QString shownCapture;
    QString shownPlayback;
    test::WhenModalAppears(
        [&](QWidget* dialog)
        {
            using settings::COptionsDlg;
            shownCapture =
                qobject_cast<QComboBox*>(settings::GetDlgItem(dialog, COptionsDlg::IDC_RECORDING_DEVICES))
                    ->currentText();
            shownPlayback =
                qobject_cast<QComboBox*>(settings::GetDlgItem(dialog, COptionsDlg::IDC_PLAYBACK_DEVICES))
                    ->currentText();
            QTest::mouseClick(settings::GetDlgItem(dialog, COptionsDlg::IDC_OK), Qt::LeftButton);
        },
        &window);
    window.MenuCommand(ID_OPTIONS_SETTINGS)->trigger();
    EXPECT_EQ(shownCapture, "Virtual Speakerphone");
    EXPECT_EQ(shownPlayback, "Virtual Speakerphone");

    test::Click(window, IDC_RECORD);
    EXPECT_EQ(demo.State(), platform::TransportState::Recording);
    EXPECT_TRUE(test::WaitUntil([&] { return demo.BlocksWhileRunning() >= 3; }));
    EXPECT_EQ(prompt.Count(), 0u) << (prompt.Count() > 0 ? prompt.Requests()[0].text : "");
    test::ClickStop(window);

    // What the dialog showed is stored.
    settings::CConfiguration stored;
    EXPECT_EQ(stored.RecordingDevice, "Virtual Speakerphone");
    EXPECT_EQ(stored.PlaybackDevice, "Virtual Speakerphone");
}

} // namespace
} // namespace tesmira::ui
