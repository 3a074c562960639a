// The desktop services on private buses with stand-in services that log every call. The process's
// buses are fixed at their first use, so both daemons start before any test.

#include "PrivateBus.h"
#include "desktop/DesktopNotifier.h"
#include "desktop/SleepInhibitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>

namespace tesmira::desktop
{
namespace
{

using test::PrivateBuses;
using test::StandIn;

bool WaitUntil(const std::function<bool()>& condition, int ms = 20000)
{
    return test::WaitForCondition(condition, ms);
}

// Set in SetUpTestSuite to a static object there, so it is valid in every SetUp and test body of
// this suite.
PrivateBuses* g_buses = nullptr;

class DesktopServicesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // An application that already exists is reused, since Qt allows one per process. When it
        // is made here, it is constructed before the buses and therefore destroyed after them.
        if (QCoreApplication::instance() == nullptr)
        {
            static int argc = 1;
            static char name[] = "desktop_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication application(argc, argv);
        }
        static PrivateBuses buses;
        g_buses = &buses;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests need not check
        // the buses themselves.
        ASSERT_TRUE(g_buses->Started()) << "dbus-daemon did not start";
        m_log = g_buses->Folder() + QStringLiteral("/") +
                QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                QStringLiteral(".log");
    }

    static bool NoServices() { return PrivateBuses::NoServices(); }

    QString m_log;
};

const QByteArray kLogindHold = "inhibit sleep|Tesmira Recording|Recording a meeting|block";

TEST_F(DesktopServicesTest, LogindHoldIsTakenAndItsDescriptorClosedAtRelease)
{
    ASSERT_TRUE(NoServices());
    StandIn login1(QStringLiteral("system"), {QStringLiteral("--login1")}, m_log);
    ASSERT_TRUE(login1.Ready());

    SleepInhibitor inhibitor;
    inhibitor.Hold();
    ASSERT_TRUE(WaitUntil([&] { return inhibitor.Held(); })) << login1.Log().toStdString();
    EXPECT_TRUE(login1.Logged(kLogindHold)) << login1.Log().toStdString();
    // A second Hold while held asks nothing more.
    inhibitor.Hold();
    // Shows that the repeated Hold did not drop the first descriptor in exchange for a new one.
    EXPECT_FALSE(login1.Logged("released"));

    inhibitor.Release();
    EXPECT_FALSE(inhibitor.Held());
    EXPECT_TRUE(WaitUntil([&] { return login1.Logged("released"); })) << login1.Log().toStdString();
    // Counted after the release has been logged, so an extra request sent by the second Hold would
    // have had time to show up.
    EXPECT_EQ(login1.Log().count("inhibit "), 1);
}

TEST_F(DesktopServicesTest, ReleaseBeforeTheAnswerLetsGoAsSoonAsItArrives)
{
    ASSERT_TRUE(NoServices());
    StandIn login1(QStringLiteral("system"), {QStringLiteral("--login1")}, m_log);
    ASSERT_TRUE(login1.Ready());

    SleepInhibitor inhibitor;
    inhibitor.Hold();
    // No events are processed between the two calls, so the inhibitor has to remember the release
    // and close the descriptor when the reply brings it; otherwise "released" never appears and
    // the wait below fails.
    inhibitor.Release(); // Stop right after Record: the answer is still on its way
    ASSERT_TRUE(WaitUntil([&] { return login1.Logged("released"); })) << login1.Log().toStdString();
    EXPECT_FALSE(inhibitor.Held());
}

TEST_F(DesktopServicesTest, ReleaseAfterLetsGoLaterUnlessHeldAgain)
{
    ASSERT_TRUE(NoServices());
    StandIn login1(QStringLiteral("system"), {QStringLiteral("--login1")}, m_log);
    ASSERT_TRUE(login1.Ready());

    SleepInhibitor inhibitor;
    inhibitor.Hold();
    ASSERT_TRUE(WaitUntil([&] { return inhibitor.Held(); }));

    // A short pause: Record again before the time is up keeps the one hold.
    inhibitor.ReleaseAfter(60 * 60 * 1000);
    inhibitor.Hold();
    EXPECT_TRUE(inhibitor.Held());

    // A long pause lets go when its time is up.
    inhibitor.ReleaseAfter(50);
    // The test calls no Release here; the line can come only from the 50 ms running out while the
    // wait lets events through.
    ASSERT_TRUE(WaitUntil([&] { return login1.Logged("released"); })) << login1.Log().toStdString();
    EXPECT_FALSE(inhibitor.Held());
    EXPECT_EQ(login1.Log().count("inhibit "), 1);
}

TEST_F(DesktopServicesTest, PortalHoldsWhereLogindDoesNotAnswer)
{
    ASSERT_TRUE(NoServices());
    StandIn portal(QStringLiteral("session"), {QStringLiteral("--portal")}, m_log);
    ASSERT_TRUE(portal.Ready());

    SleepInhibitor inhibitor;
    inhibitor.Hold();
    ASSERT_TRUE(WaitUntil([&] { return inhibitor.Held(); })) << portal.Log().toStdString();
    // The first field is empty because no window is named; the flags are logged in decimal.
    EXPECT_TRUE(portal.Logged("portal-inhibit |4|Recording a meeting")) << portal.Log().toStdString();

    inhibitor.Release();
    EXPECT_TRUE(WaitUntil([&] { return portal.Logged("portal-closed"); })) << portal.Log().toStdString();
}

TEST_F(DesktopServicesTest, NoServiceHoldsNothingAndSaysNothing)
{
    ASSERT_TRUE(NoServices());
    SleepInhibitor inhibitor;
    bool changed = false;
    QObject::connect(&inhibitor, &SleepInhibitor::HeldChanged, [&changed] { changed = true; });
    // The wait that follows watches Asking, because Held never turns true here and waiting for it
    // would run into the time limit.
    inhibitor.Hold();
    // Both buses answer "no such service" at once; nothing is held and nothing more is asked.
    ASSERT_TRUE(WaitUntil([&] { return !inhibitor.Asking(); }));
    EXPECT_FALSE(inhibitor.Held());
    EXPECT_FALSE(changed);
    // Releasing when nothing was ever held must do no harm.
    inhibitor.Release();
}

TEST_F(DesktopServicesTest, NotificationReachesTheService)
{
    ASSERT_TRUE(NoServices());
    StandIn notifications(QStringLiteral("session"), {QStringLiteral("--notifications")}, m_log);
    ASSERT_TRUE(notifications.Ready());

    DesktopNotifier notifier;
    // Only the title and the text are passed in; the application name, the icon and the desktop
    // entry in the expected line have to come from the notifier itself.
    notifier.Notify(QStringLiteral("Tesmira Recording"), QStringLiteral("The microphone was disconnected"));
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            return notifications.Logged(
                "notify Tesmira Recording Utility|tesmira-recording|Tesmira Recording|"
                "The microphone was disconnected|tesmira-recording");
        }))
        << notifications.Log().toStdString();
}

} // namespace
} // namespace tesmira::desktop
