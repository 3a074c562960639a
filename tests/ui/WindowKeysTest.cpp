// Enter and Escape never end the main window: real key presses through the window, on whichever
// control has the focus, at rest and in the middle of a recording on the demo speakerphone. The close
// box still ends it.

#include "DemoWindow.h"
#include "UiTestSupport.h"
#include "WindowOnFakes.h"

#include "TestSandbox.h"
#include "platform/RecordingPrompt.h"
#include "transport/TransportState.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace tesmira::ui
{
namespace
{
using namespace std::chrono_literals;

const std::vector<Qt::Key> kStrayKeys{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape};

// Gives `control` the focus the way a user does: a click on it (a slider's click also moves it).
void Touch(QWidget* control)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(control->width() / 3, control->height() / 2));
    QApplication::processEvents();
}

// Presses and releases `key` on the control that has the focus, as the keyboard does.
void PressOnFocus(Qt::Key key)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
    QApplication::processEvents();
}

class WindowKeysTest : public ::testing::Test, public test::WindowOnFakes
{
protected:
    WindowKeysTest() : WindowOnFakes(true) {}
};

// Every control a user may leave the focus on; Enter and Escape pass it by and reach the window.
TEST_F(WindowKeysTest, EnterAndEscapeLeaveTheWindowOpenWhereverTheFocusIs)
{
    for (const int id : {IDC_POSITION_SLIDER, IDC_DISPLAY_TIME_SLIDER, IDC_SPEAKER_VOLUME,
                         IDC_MICROPHONE_VOLUME, IDC_TIME_EDIT})
    {
        auto window = OpenActiveWindow();
        Touch(window->GetDlgItem(id));
        ASSERT_EQ(QApplication::focusWidget(), window->GetDlgItem(id)) << id;
        for (const Qt::Key key : kStrayKeys)
        {
            PressOnFocus(key);
            EXPECT_FALSE(window->Ended()) << id << " key " << key;
            EXPECT_TRUE(window->isVisible()) << id << " key " << key;
        }
    }
}

TEST_F(WindowKeysTest, EnterStillPressesTheFocusedPushButton)
{
    auto window = OpenActiveWindow();
    auto* open = qobject_cast<QPushButton*>(window->GetDlgItem(IDC_OPEN));
    open->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), open);
    PressOnFocus(Qt::Key_Return); // the chooser answers "cancelled"
    ASSERT_EQ(m_chooser.requests.size(), 1u);
    EXPECT_EQ(m_chooser.requests[0].kind, FileChoiceRequest::Kind::Open);
    EXPECT_FALSE(window->Ended());
}

TEST_F(WindowKeysTest, TheCloseBoxStillEndsTheWindow)
{
    auto window = OpenActiveWindow();
    window->close();
    EXPECT_TRUE(window->Ended());
    EXPECT_FALSE(window->isVisible());
}

// A stray key in the middle of a meeting: the recording goes on; only the close box ends it.
TEST(WindowKeysDuringRecording, EnterAfterTouchingASliderAndEscapeKeepRecording)
{
    test::TestSandbox sandbox;
    platform::RecordingPrompt prompt;
    test::DemoWindow demo(sandbox, prompt);
    if (!demo.ok && test::DemoScenario().empty())
        GTEST_SKIP() << demo.error;
    ASSERT_TRUE(demo.ok) << demo.error;
    CRecUtilDlg& window = demo.Window();

    test::Click(window, IDC_RECORD);
    ASSERT_EQ(demo.State(), platform::TransportState::Recording);
    ASSERT_TRUE(test::WaitUntil([&] { return demo.BlocksWhileRunning() >= 2; }));

    for (const int id : {IDC_MICROPHONE_VOLUME, IDC_POSITION_SLIDER, IDC_DISPLAY_TIME_SLIDER})
    {
        Touch(window.GetDlgItem(id));
        ASSERT_EQ(QApplication::focusWidget(), window.GetDlgItem(id)) << id;
        for (const Qt::Key key : kStrayKeys)
        {
            PressOnFocus(key);
            EXPECT_EQ(demo.State(), platform::TransportState::Recording) << id << " key " << key;
            EXPECT_TRUE(window.isVisible()) << id << " key " << key;
        }
    }
    const int blocks = demo.BlocksWhileRunning();
    EXPECT_TRUE(test::WaitUntil([&] { return demo.BlocksWhileRunning() >= blocks + 2; }))
        << "the recording goes on after the keys";
    EXPECT_EQ(prompt.Count(), 0u) << "no question, no failure";

    // The close box ends it, once the question about the take is answered (here: No).
    window.close();
    ASSERT_TRUE(test::WaitUntil([&] { return window.Ended(); }));
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.Requests()[0].text, "Do you want to save this recording ");
    EXPECT_EQ(demo.State(), platform::TransportState::Ready);
    EXPECT_FALSE(demo.Parts().Engine().IsThreadRunning());
}

} // namespace
} // namespace tesmira::ui
