// The window joined to the desktop: what a transport state means for the machine's sleep and the
// hold across Record, Pause and Stop (on private buses with a stand-in logind), a file from outside
// that waits until the window can open it, and the boxes no window owns, which may be the only sign
// that a run ended: they come up in front and ask for the user's attention.

#include "DemoWindow.h"
#include "PrivateBus.h"
#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "platform/RecordingPrompt.h"
#include "transport/TransportState.h"
#include "ui/CDesktopLink.h"
#include "ui/QtPrompt.h"
#include "ui/ResourceIds.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tesmira::ui
{
namespace
{

using platform::PromptButtons;
using platform::PromptIcon;
using platform::PromptRequest;
using platform::PromptResult;

TEST(SleepHold, OnlyARecordingHoldsAndOnlyItsPauseWaits)
{
    const std::pair<platform::TransportState, SleepHold> cases[] = {
        {platform::TransportState::Recording, SleepHold::Hold},
        {platform::TransportState::PauseRecording, SleepHold::ReleaseLater},
        {platform::TransportState::Ready, SleepHold::Release},
        {platform::TransportState::Replaying, SleepHold::Release},
        {platform::TransportState::PauseReplaying, SleepHold::Release},
        {platform::TransportState::Seeking, SleepHold::Release},
    };
    for (const auto& [state, hold] : cases)
        EXPECT_EQ(SleepHoldFor(state), hold) << static_cast<int>(state);
}

class DesktopLinkTest : public ::testing::Test
{
protected:
    // The process's buses are fixed at their first use: the private ones come first.
    static void SetUpTestSuite()
    {
        test::EnsureApplication();
        static test::PrivateBuses buses;
        s_buses = &buses;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_buses->Started()) << "dbus-daemon did not start";
        m_prompt.SetDefaultAnswer(PromptResult::No);
    }

    static test::PrivateBuses* s_buses;

    std::filesystem::path WriteWav(const std::string& name)
    {
        const std::filesystem::path path = m_sandbox.Root() / name;
        std::filesystem::copy_file(TESMIRA_TEST_WAV, path);
        return path;
    }

    test::TestSandbox m_sandbox;
    platform::RecordingPrompt m_prompt;
};

test::PrivateBuses* DesktopLinkTest::s_buses = nullptr;

// Record holds off sleep; a pause longer than the link's patience lets go, the end of the pause
// holds again, Stop lets go.
TEST_F(DesktopLinkTest, SleepIsHeldWhileTheWindowRecordsAndLetGoInALongPause)
{
    ASSERT_TRUE(test::PrivateBuses::NoServices());
    test::StandIn login1(QStringLiteral("system"), {QStringLiteral("--login1")},
                         s_buses->Folder() + QStringLiteral("/pause.log"));
    ASSERT_TRUE(login1.Ready());
    test::DemoWindow demo(m_sandbox, m_prompt);
    ASSERT_TRUE(demo.ok) << demo.error;
    CDesktopLink link(demo.Window(), demo.Parts(), nullptr, "", 100);
    const auto holds = [&]
    { return login1.Log().count("inhibit sleep|Tesmira Recording|Recording a meeting|block"); };
    const auto releases = [&] { return login1.Log().count("released\n"); };

    test::Click(demo.Window(), IDC_RECORD);
    ASSERT_TRUE(test::WaitUntil([&] { return link.Inhibitor().Held(); })) << login1.Log().toStdString();
    EXPECT_EQ(holds(), 1);

    test::Click(demo.Window(), IDC_PAUSE);
    ASSERT_EQ(demo.State(), platform::TransportState::PauseRecording);
    ASSERT_TRUE(test::WaitUntil([&] { return releases() == 1; })) << login1.Log().toStdString();
    EXPECT_FALSE(link.Inhibitor().Held());

    test::Click(demo.Window(), IDC_PAUSE);
    ASSERT_EQ(demo.State(), platform::TransportState::Recording);
    ASSERT_TRUE(test::WaitUntil([&] { return link.Inhibitor().Held(); })) << login1.Log().toStdString();
    EXPECT_EQ(holds(), 2);

    test::ClickStop(demo.Window());
    ASSERT_TRUE(test::WaitUntil([&] { return releases() == 2; })) << login1.Log().toStdString();
    EXPECT_EQ(holds(), 2);
}

TEST_F(DesktopLinkTest, AFileFromOutsideWaitsForTheRecordingToEndThenOpens)
{
    test::DemoWindow demo(m_sandbox, m_prompt);
    ASSERT_TRUE(demo.ok) << demo.error;
    CDesktopLink link(demo.Window(), demo.Parts(), nullptr, "");
    const std::string file = WriteWav("From Outside.wav").string();

    test::Click(demo.Window(), IDC_RECORD);
    ASSERT_EQ(demo.State(), platform::TransportState::Recording);
    link.OpenWhenReady(file);
    // While recording, Open is disabled: the file waits (the window keeps recording). A wait in which
    // nothing may happen, not one for a condition.
    QTest::qWait(400);
    EXPECT_NE(demo.Window().LoadedFile(), file);
    EXPECT_EQ(demo.State(), platform::TransportState::Recording);

    test::ClickStop(demo.Window());
    ASSERT_TRUE(test::WaitUntil([&] { return demo.Window().LoadedFile() == file; }))
        << "loaded: " << demo.Window().LoadedFile();
    EXPECT_EQ(demo.Window().windowTitle().toStdString(), "Tesmira Recording Utility - From Outside.wav");
}

TEST_F(DesktopLinkTest, ANameThatIsNoFileIsRefusedInABox)
{
    test::DemoWindow demo(m_sandbox, m_prompt);
    ASSERT_TRUE(demo.ok) << demo.error;
    const std::string before = demo.Window().LoadedFile();
    const std::string folder = m_sandbox.Root().string();
    for (const std::string& name : {folder + "/missing.wav", folder})
    {
        const std::size_t boxes = m_prompt.Requests().size();
        CDesktopLink link(demo.Window(), demo.Parts(), nullptr, name);
        ASSERT_TRUE(test::WaitUntil([&] { return m_prompt.Requests().size() > boxes; })) << name;
        EXPECT_EQ(m_prompt.Requests().back().text, "Can't open file : \n" + name);
        EXPECT_EQ(m_prompt.Requests().back().caption, "Tesmira Recording Utility");
        EXPECT_EQ(demo.Window().LoadedFile(), before);
    }
}

// A box of an audio thread: attention is asked for with its text before it shows, and it comes up
// active; a box the window owns asks for nothing.
TEST(QtPromptAttention, BoxesNoWindowOwnsAskForAttentionAndComeForward)
{
    test::EnsureApplication();
    QtPrompt prompt;
    QWidget window;
    window.resize(200, 100);
    prompt.SetOwnerWindow(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<std::string> asked;
    prompt.SetAttention([&asked](const PromptRequest& request) { asked.push_back(request.text); });

    bool activeWhenShown = false;
    test::WhenBoxAppears(
        [&](QMessageBox* box)
        {
            test::WaitUntil([&] { return QApplication::activeWindow() == box; });
            activeWhenShown = QApplication::activeWindow() == box;
            box->button(QMessageBox::Ok)->click();
        });
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            prompt.Show(PromptRequest{"The microphone was disconnected", "MicrophoneThread",
                                      PromptIcon::Error, PromptButtons::Ok, false});
            done = true;
        });
    const bool answered = test::WaitUntil([&] { return done.load(); });
    if (!answered)
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget))
                box->close();
    worker.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(asked, std::vector<std::string>{"The microphone was disconnected"});
    EXPECT_TRUE(activeWhenShown) << "the box takes the keys";

    test::WhenBoxAppears([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    prompt.Show(PromptRequest{"Saved to file  \n/x.wav", "Tesmira Audio Saving", PromptIcon::Information,
                              PromptButtons::Ok, true});
    EXPECT_EQ(asked.size(), 1u) << "the window's own box is seen where the user works";
}

} // namespace
} // namespace tesmira::ui
