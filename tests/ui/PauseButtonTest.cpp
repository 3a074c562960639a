// The Pause button shows whether the transport is paused: pushed in, with its pressed picture and the
// tip "Resume", while paused; as usual, with the tip "Pause", while running. On the demo speakerphone,
// through the window's buttons. With TESMIRA_SCREENSHOT_DIR set, the window is written there in both
// states as pause-running.png and pause-paused.png.

#include "DemoWindow.h"
#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "platform/RecordingPrompt.h"
#include "transport/TransportState.h"
#include "ui/CBitmapButton.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tesmira::ui
{
namespace
{

void SaveScreenshot(QWidget& window, const char* name)
{
    if (const char* folder = std::getenv("TESMIRA_SCREENSHOT_DIR"))
        window.grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name));
}

TEST(PauseButton, ShowsWhetherTheRecordingIsPaused)
{
    test::TestSandbox sandbox;
    platform::RecordingPrompt prompt;
    test::DemoWindow demo(sandbox, prompt);
    if (!demo.ok && test::DemoScenario().empty())
        GTEST_SKIP() << demo.error;
    ASSERT_TRUE(demo.ok) << demo.error;
    CRecUtilDlg& window = demo.Window();
    auto* pause = qobject_cast<CBitmapButton*>(window.GetDlgItem(IDC_PAUSE));
    ASSERT_NE(pause, nullptr);

    test::Click(window, IDC_RECORD);
    ASSERT_TRUE(test::WaitUntil([&] { return demo.BlocksWhileRunning() >= 8; }));
    EXPECT_FALSE(pause->isChecked());
    EXPECT_EQ(pause->CurrentBitmap(), IDB_PAUSE);
    EXPECT_EQ(pause->toolTip(), "Pause");
    SaveScreenshot(window, "pause-running.png");
    const QImage running = pause->grab().toImage();

    test::Click(window, IDC_PAUSE);
    ASSERT_EQ(demo.State(), platform::TransportState::PauseRecording);
    EXPECT_TRUE(pause->isChecked());
    EXPECT_EQ(pause->CurrentBitmap(), IDB_PAUSE_RED);
    EXPECT_EQ(pause->toolTip(), "Resume");
    QApplication::processEvents();
    SaveScreenshot(window, "pause-paused.png");
    EXPECT_NE(pause->grab().toImage(), running) << "paused looks different from running";

    test::Click(window, IDC_PAUSE);
    ASSERT_EQ(demo.State(), platform::TransportState::Recording);
    EXPECT_FALSE(pause->isChecked()) << "the button follows the transport, not its own clicks";
    EXPECT_EQ(pause->toolTip(), "Pause");
    EXPECT_EQ(pause->grab().toImage(), running);

    // Stopped while paused (the save question is answered "No"): the button lets go.
    test::Click(window, IDC_PAUSE);
    ASSERT_TRUE(pause->isChecked());
    test::ClickStop(window);
    EXPECT_EQ(demo.State(), platform::TransportState::Ready);
    EXPECT_FALSE(pause->isChecked());
    EXPECT_EQ(pause->toolTip(), "Pause");
}

} // namespace
} // namespace tesmira::ui
