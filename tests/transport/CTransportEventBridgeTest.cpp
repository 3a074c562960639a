/*
 * Checks that messages posted to the bridge from another thread reach the transport only when the
 * window's thread processes its Qt events, and that a detached bridge passes on nothing posted
 * later. The fixture joins a real CTransport to a fake window, engine and mixer that share one
 * call log, and swaps in a recording prompt for the length of a test. Each test posts first and
 * then runs the events by hand, so delivery happens at a known point.
 */
#include "FakeTransportParts.h"

#include "platform/RecordingPrompt.h"
#include "transport/CTransport.h"
#include "transport/CTransportEventBridge.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace tesmira::transport::test
{
namespace
{

QCoreApplication& App()
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // are static like the object itself.
    static int argc = 1;
    static char name[] = "transport_state_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class CTransportEventBridgeTest : public ::testing::Test
{
protected:
    CTransportEventBridgeTest()
    {
        App();
        m_previousPrompt = platform::SetCurrentPrompt(&prompt);
        bridge = new CTransportEventBridge(&windowObject);
        bridge->SetTransport(&transport);
    }
    ~CTransportEventBridgeTest() override { platform::SetCurrentPrompt(m_previousPrompt); }

    std::size_t Count(const std::string& call) const
    {
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), call));
    }

    platform::RecordingPrompt prompt;
    CallLog log;
    settings::CConfiguration config;
    FakeWindow window{log, config};
    FakeEngine engine{log};
    FakeMixer mixer{log};
    // Declared before transport and so destroyed after it, deleting the bridge as its child.
    QObject windowObject;
    CTransportEventBridge* bridge = nullptr; // a child of windowObject
    CTransport transport{window, engine, mixer, config, nullptr};

private:
    platform::IPrompt* m_previousPrompt = nullptr;
};

TEST_F(CTransportEventBridgeTest, MessagesPostedOnAnotherThreadAreHandledOnTheWindowThreadInOrder)
{
    transport.OnPlay();
    engine.elapsed = 2.0f;
    std::thread audioThread(
        [this]
        {
            audio::BlockArrivedNotice notice;
            notice.bytes.assign(2048, 0);
            bridge->PostBlockArrived(std::move(notice));
            bridge->PostStopRequest();
        });
    // Joining first makes it certain that both posts are queued, so the zero count below shows
    // that posting alone handles nothing.
    audioThread.join();
    EXPECT_EQ(Count("Stop"), 0u) << "nothing is handled before the window's thread runs its events";

    QCoreApplication::processEvents();

    ASSERT_EQ(window.viewUpdates.size(), 2u); // the block, then the return to Ready
    EXPECT_EQ(window.viewUpdates[0].status, "Replaying");
    // 2048 bytes of 16-bit samples are 1024 samples.
    EXPECT_EQ(window.viewUpdates[0].samples.size(), 1024u);
    EXPECT_EQ(Count("Stop"), 1u);
    EXPECT_EQ(window.state, platform::TransportState::Ready);
    EXPECT_EQ(window.shownTimeText, "0:00.00");
}

TEST_F(CTransportEventBridgeTest, AfterDetachNothingReachesTheTransport)
{
    transport.OnRecord();
    bridge->PostStopRequest(); // posted before: still delivered
    bridge->Detach();
    bridge->PostStopRequest();
    audio::BlockArrivedNotice notice;
    notice.bytes.assign(16, 0);
    bridge->PostBlockArrived(std::move(notice));

    QCoreApplication::processEvents();

    EXPECT_EQ(Count("Stop"), 1u);
    EXPECT_EQ(prompt.Count(), 1u); // the save question of the one stop
}

} // namespace
} // namespace tesmira::transport::test
