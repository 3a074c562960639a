// The desktop services on private buses: a dbus-daemon of the tests' own stands for the system bus
// and another for the session bus, with stand-in services (tesmira_bus_standin) that log every
// call. The process's buses are fixed at their first use, so both daemons start before any test.

#include "desktop/DesktopNotifier.h"
#include "desktop/SleepInhibitor.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>

namespace tesmira::desktop
{
namespace
{

// Runs the event loop until `condition` holds; generous, the machine may be loaded.
bool WaitUntil(const std::function<bool()>& condition, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!condition())
    {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PrivateBuses
{
public:
    PrivateBuses() : m_folder(QString::fromStdString(test::MakeTempFolder("tesmira-bus").string()))
    {
        m_system = Start(QStringLiteral("system"));
        m_session = Start(QStringLiteral("session"));
    }
    ~PrivateBuses()
    {
        for (QProcess* daemon : {m_system.get(), m_session.get()})
            if (daemon != nullptr)
            {
                daemon->kill();
                daemon->waitForFinished(5000);
            }
        std::filesystem::remove_all(m_folder.toStdString());
    }
    bool Started() const { return m_system != nullptr && m_session != nullptr; }
    const QString& Folder() const { return m_folder; }

private:
    std::unique_ptr<QProcess> Start(const QString& name)
    {
        const QString socket = m_folder + QLatin1Char('/') + name;
        auto daemon = std::make_unique<QProcess>();
        daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon->start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--nofork"), QStringLiteral("--config-file=" TESMIRA_PRIVATE_BUS_CONFIG),
                       QStringLiteral("--address=unix:path=") + socket});
        if (!daemon->waitForStarted(10000) || !WaitUntil([&socket] { return QFile::exists(socket); }))
            return nullptr;
        qputenv(name == QStringLiteral("system") ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS",
                ("unix:path=" + socket).toLocal8Bit());
        return daemon;
    }

    QString m_folder;
    std::unique_ptr<QProcess> m_system;
    std::unique_ptr<QProcess> m_session;
};

PrivateBuses* g_buses = nullptr;

// One stand-in service for the length of a test.
class StandIn
{
public:
    StandIn(const QString& bus, const QStringList& services, const QString& log) : m_log(log)
    {
        QStringList args{QStringLiteral("--bus"), bus, QStringLiteral("--log"), log};
        args += services;
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(TESMIRA_BUS_STANDIN), args);
    }
    ~StandIn()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool Ready() { return WaitUntil([this] { return Log().contains("ready\n"); }); }
    QByteArray Log() const { return ReadAll(m_log); }
    bool Logged(const QByteArray& line) const { return Log().contains(line + '\n'); }

private:
    QString m_log;
    QProcess m_process;
};

bool NameOwned(QDBusConnection bus, const QString& name)
{
    return bus.interface() != nullptr && bus.interface()->isServiceRegistered(name).value();
}

class DesktopServicesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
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
        ASSERT_TRUE(g_buses->Started()) << "dbus-daemon did not start";
        m_log = g_buses->Folder() + QStringLiteral("/") +
                QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                QStringLiteral(".log");
    }

    // No stand-in of an earlier test still owns a name on either bus.
    static bool NoServices()
    {
        return WaitUntil([] {
            return !NameOwned(QDBusConnection::systemBus(), QStringLiteral("org.freedesktop.login1")) &&
                   !NameOwned(QDBusConnection::sessionBus(), QStringLiteral("org.freedesktop.portal.Desktop")) &&
                   !NameOwned(QDBusConnection::sessionBus(), QStringLiteral("org.freedesktop.Notifications"));
        });
    }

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
    EXPECT_FALSE(login1.Logged("released"));

    inhibitor.Release();
    EXPECT_FALSE(inhibitor.Held());
    EXPECT_TRUE(WaitUntil([&] { return login1.Logged("released"); })) << login1.Log().toStdString();
    EXPECT_EQ(login1.Log().count("inhibit "), 1);
}

TEST_F(DesktopServicesTest, ReleaseBeforeTheAnswerLetsGoAsSoonAsItArrives)
{
    ASSERT_TRUE(NoServices());
    StandIn login1(QStringLiteral("system"), {QStringLiteral("--login1")}, m_log);
    ASSERT_TRUE(login1.Ready());

    SleepInhibitor inhibitor;
    inhibitor.Hold();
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
    inhibitor.Hold();
    // Both buses answer "no such service" at once; nothing is held and nothing more is asked.
    ASSERT_TRUE(WaitUntil([&] { return !inhibitor.Asking(); }));
    EXPECT_FALSE(inhibitor.Held());
    EXPECT_FALSE(changed);
    inhibitor.Release();
}

TEST_F(DesktopServicesTest, NotificationReachesTheService)
{
    ASSERT_TRUE(NoServices());
    StandIn notifications(QStringLiteral("session"), {QStringLiteral("--notifications")}, m_log);
    ASSERT_TRUE(notifications.Ready());

    DesktopNotifier notifier;
    notifier.Notify(QStringLiteral("Tesmira Recording"), QStringLiteral("The microphone was disconnected"));
    EXPECT_TRUE(WaitUntil([&] {
        return notifications.Logged("notify Tesmira Recording Utility|tesmira-recording|Tesmira Recording|"
                                    "The microphone was disconnected|tesmira-recording");
    })) << notifications.Log().toStdString();
}

} // namespace
} // namespace tesmira::desktop
