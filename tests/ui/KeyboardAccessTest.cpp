// The window by keyboard alone, with real key presses through Qt's shortcut handling: the menus'
// mnemonics and the desktop's standard keys from whichever control has the focus, File > Quit, the
// transport's keys on the demo speakerphone with the focus following Record and Play to Stop, the
// keys named in the buttons' tips, and a visible focus from the start.

#include "DemoWindow.h"
#include "UiTestSupport.h"
#include "WindowOnFakes.h"

#include "TestSandbox.h"
#include "platform/RecordingPrompt.h"
#include "transport/TransportState.h"
#include "ui/CBitmapButton.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tesmira::ui
{
namespace
{

// Presses `keys` on the control that has the focus, as the keyboard does.
void Press(const QKeySequence& keys)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    const QKeyCombination combination = keys[0];
    QTest::keyClick(focus, combination.key(), combination.keyboardModifiers());
    QApplication::processEvents();
}

class KeyboardAccessTest : public ::testing::Test, public test::WindowOnFakes
{
protected:
    KeyboardAccessTest() : WindowOnFakes(true) {}

    // Shown and active; Help > User's Manual hands the manual to `m_opened` instead of the desktop.
    std::unique_ptr<CRecUtilDlg> OpenWindow()
    {
        auto window = OpenActiveWindow();
        window->SetUrlOpener(
            [this](const std::string& path)
            {
                m_opened.push_back(path);
                return true;
            });
        return window;
    }

    std::vector<std::string> m_opened;
};

// Every menu and item has its letter, and the caption around it is the caption as it was.
TEST_F(KeyboardAccessTest, MenusAndItemsHaveMnemonicsAroundTheirCaptions)
{
    auto window = OpenWindow();
    const auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    struct Item
    {
        const char* caption;
        Qt::Key letter;
    };
    const std::vector<std::pair<Item, std::vector<Item>>> expected{
        {{"File", Qt::Key_F}, {{"Open", Qt::Key_O}, {"Save as ...", Qt::Key_S}, {"Quit", Qt::Key_Q}}},
        {{"Options", Qt::Key_O}, {{"Settings ...", Qt::Key_S}}},
        {{"Help", Qt::Key_H}, {{"User's Manual", Qt::Key_U}, {"About TesmiraRecording ...", Qt::Key_A}}},
    };
    std::vector<QAction*> menus;
    for (QAction* action : bar->actions())
        if (action->menu() != nullptr)
            menus.push_back(action);
    ASSERT_EQ(menus.size(), expected.size());
    for (std::size_t m = 0; m < expected.size(); ++m)
    {
        const auto& [menu, items] = expected[m];
        EXPECT_EQ(QString(menus[m]->text()).remove(QLatin1Char('&')), menu.caption);
        EXPECT_EQ(QKeySequence::mnemonic(menus[m]->text()), QKeySequence(Qt::ALT | menu.letter))
            << menu.caption;
        std::vector<QAction*> entries;
        for (QAction* action : menus[m]->menu()->actions())
            if (!action->isSeparator())
                entries.push_back(action);
        ASSERT_EQ(entries.size(), items.size()) << menu.caption;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ(QString(entries[i]->text()).remove(QLatin1Char('&')), items[i].caption);
            EXPECT_EQ(QKeySequence::mnemonic(entries[i]->text()), QKeySequence(Qt::ALT | items[i].letter))
                << items[i].caption;
        }
    }
}

TEST_F(KeyboardAccessTest, AltFOpensTheFileMenu)
{
    auto window = OpenWindow();
    QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(test::WaitUntil(
        [&]
        {
            popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return popup != nullptr;
        }))
        << "no menu opened";
    EXPECT_EQ(QString(popup->title()).remove(QLatin1Char('&')), "File");
    popup->close();
}

// The desktop's standard keys, from each control a user may leave the focus on.
TEST_F(KeyboardAccessTest, StandardKeysWorkWhereverTheFocusIs)
{
    // The desktop's key where it names one; the window's own where it does not.
    auto desktopKey = [](QKeySequence::StandardKey command, QKeySequence fallback)
    { return QKeySequence::keyBindings(command).value(0, fallback); };
    struct Case
    {
        const char* name;
        QKeySequence keys;
        FileChoiceRequest::Kind choice; // the chooser asked, for the file commands
        bool manual;
    };
    const std::vector<Case> cases{
        {"Open", desktopKey(QKeySequence::Open, Qt::CTRL | Qt::Key_O), FileChoiceRequest::Kind::Open, false},
        {"Save", desktopKey(QKeySequence::Save, Qt::CTRL | Qt::Key_S), FileChoiceRequest::Kind::Save, false},
        {"SaveAs", desktopKey(QKeySequence::SaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S),
         FileChoiceRequest::Kind::Save, false},
        {"Manual", desktopKey(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)),
         FileChoiceRequest::Kind::Open, true},
    };
    for (const Case& c : cases)
    {
        for (const int id : {IDC_RECORD, IDC_POSITION_SLIDER, IDC_MICROPHONE_VOLUME, IDC_TIME_EDIT})
        {
            auto window = OpenWindow();
            m_chooser.requests.clear();
            m_opened.clear();
            window->GetDlgItem(id)->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), window->GetDlgItem(id));
            Press(c.keys);
            if (c.manual)
            {
                // Opened, or (no manual in the test's install folder) the user is told where it belongs.
                std::size_t told = 0;
                for (const auto& request : m_prompt.Requests())
                    told += request.text.find("User's Manual") != std::string::npos ? 1 : 0;
                EXPECT_EQ(m_opened.size() + told, 1u) << c.name << " on " << id;
                m_prompt.Clear();
                EXPECT_TRUE(m_chooser.requests.empty()) << c.name << " on " << id;
            }
            else
            {
                ASSERT_EQ(m_chooser.requests.size(), 1u) << c.name << " on " << id;
                EXPECT_EQ(m_chooser.requests[0].kind, c.choice) << c.name << " on " << id;
            }
            EXPECT_FALSE(window->Ended()) << c.name;
        }
    }
}

TEST_F(KeyboardAccessTest, QuitClosesTheWindowAsTheCloseBoxDoes)
{
    auto window = OpenWindow();
    QAction* quit = window->MenuCommand(ID_APP_EXIT);
    ASSERT_NE(quit, nullptr);
    const QKeySequence key = QKeySequence::keyBindings(QKeySequence::Quit).value(0, Qt::CTRL | Qt::Key_Q);
    EXPECT_TRUE(quit->shortcuts().contains(key));
    window->GetDlgItem(IDC_SPEAKER_VOLUME)->setFocus();
    Press(key);
    EXPECT_TRUE(window->Ended());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(KeyboardAccessTest, TheFocusShowsFromTheStart)
{
    auto window = OpenWindow();
    EXPECT_EQ(QApplication::focusWidget(), window->GetDlgItem(IDC_RECORD));
    // The style draws a focus ring only in a window whose focus the keyboard moved.
    EXPECT_TRUE(window->testAttribute(Qt::WA_KeyboardFocusChange));
}

TEST_F(KeyboardAccessTest, TheTransportButtonsNameTheirKeysInTheirTips)
{
    auto window = OpenWindow();
    struct Tip
    {
        int id;
        const char* shown;
    };
    for (const Tip& tip : {Tip{IDC_RECORD, "Record to TesmiraRecorded.wav (Ctrl+R)"},
                           Tip{IDC_PLAY, "Play TesmiraRecorded.wav (Ctrl+P)"},
                           Tip{IDC_PAUSE, "Pause (Ctrl+Shift+P)"}, Tip{IDC_STOP, "Stop (Ctrl+.)"}})
    {
        auto* button = qobject_cast<CBitmapButton*>(window->GetDlgItem(tip.id));
        ASSERT_NE(button, nullptr) << tip.id;
        EXPECT_EQ(button->ShownToolTip(), tip.shown) << tip.id;
    }
}

// On the demo speakerphone: the keys start, pause and stop from wherever the focus is, and the focus
// follows Record and Play to Stop and comes back when the transport ends.
TEST(KeyboardTransport, KeysDriveTheTransportAndTheFocusFollows)
{
    test::TestSandbox sandbox;
    platform::RecordingPrompt prompt; // answers No to the save question
    test::DemoWindow demo(sandbox, prompt);
    if (!demo.ok && test::DemoScenario().empty())
        GTEST_SKIP() << demo.error;
    ASSERT_TRUE(demo.ok) << demo.error;
    CRecUtilDlg& window = demo.Window();
    QWidget* record = window.GetDlgItem(IDC_RECORD);
    QWidget* play = window.GetDlgItem(IDC_PLAY);
    QWidget* stop = window.GetDlgItem(IDC_STOP);

    struct Run
    {
        const char* name;
        QKeySequence start;
        platform::TransportState running;
        platform::TransportState paused;
        QWidget* startedBy;
    };
    for (const Run& run :
         {Run{"record", QKeySequence(Qt::CTRL | Qt::Key_R), platform::TransportState::Recording,
              platform::TransportState::PauseRecording, record},
          Run{"play", QKeySequence(Qt::CTRL | Qt::Key_P), platform::TransportState::Replaying,
              platform::TransportState::PauseReplaying, play}})
    {
        window.GetDlgItem(IDC_SPEAKER_VOLUME)->setFocus();
        Press(run.start);
        ASSERT_TRUE(test::WaitUntil([&] { return demo.State() == run.running; })) << run.name;
        EXPECT_EQ(QApplication::focusWidget(), stop) << run.name << ": the next key a user wants is Stop";
        ASSERT_TRUE(test::WaitUntil([&] { return demo.BlocksWhileRunning() >= 2; })) << run.name;

        window.GetDlgItem(IDC_DISPLAY_TIME_SLIDER)->setFocus();
        Press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
        ASSERT_TRUE(test::WaitUntil([&] { return demo.State() == run.paused; })) << run.name;
        Press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
        ASSERT_TRUE(test::WaitUntil([&] { return demo.State() == run.running; })) << run.name;

        stop->setFocus();
        Press(QKeySequence(Qt::CTRL | Qt::Key_Period));
        ASSERT_TRUE(test::WaitUntil(
            [&] { return demo.State() == platform::TransportState::Ready && record->isEnabled(); }))
            << run.name;
        EXPECT_EQ(QApplication::focusWidget(), run.startedBy) << run.name << ": the focus comes back";
        // Keys of disabled buttons do nothing: Stop at rest.
        Press(QKeySequence(Qt::CTRL | Qt::Key_Period));
        EXPECT_EQ(demo.State(), platform::TransportState::Ready) << run.name;
    }
}

} // namespace
} // namespace tesmira::ui
