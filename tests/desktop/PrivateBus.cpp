#include "PrivateBus.h"

#include "TestSandbox.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <filesystem>

namespace tesmira::test
{
namespace
{

// A bus without a connection has no interface and counts as not owning the name.
bool NameOwned(QDBusConnection bus, const QString& name)
{
    return bus.interface() != nullptr && bus.interface()->isServiceRegistered(name).value();
}

} // namespace

bool WaitForCondition(const std::function<bool()>& condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition())
    {
        // The condition is tested before the deadline, so even a time of 0 gives it one chance.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

PrivateBuses::PrivateBuses() : m_folder(QString::fromStdString(MakeTempFolder("tesmira-bus").string()))
{
    m_system = Start(QStringLiteral("system"));
    m_session = Start(QStringLiteral("session"));
}

PrivateBuses::~PrivateBuses()
{
    // A daemon that failed to start is null here. The processes are ended first, as their sockets
    // lie in the folder removed below.
    for (QProcess* daemon : {m_system.get(), m_session.get()})
        if (daemon != nullptr)
        {
            daemon->kill();
            daemon->waitForFinished(5000);
        }
    std::filesystem::remove_all(m_folder.toStdString());
}

std::unique_ptr<QProcess> PrivateBuses::Start(const QString& name)
{
    const QString socket = m_folder + QLatin1Char('/') + name;
    auto daemon = std::make_unique<QProcess>();
    // The daemon's complaints about its file limit are of no interest.
    daemon->setStandardErrorFile(QProcess::nullDevice());
    daemon->start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--nofork"), QStringLiteral("--config-file=" TESMIRA_PRIVATE_BUS_CONFIG),
                   QStringLiteral("--address=unix:path=") + socket});
    // A started process may not listen yet, so its socket file is awaited too. On failure the
    // unique_ptr ends the daemon and the variable below keeps its old value.
    if (!daemon->waitForStarted(10000) || !WaitForCondition([&socket] { return QFile::exists(socket); }))
        return nullptr;
    qputenv(name == QStringLiteral("system") ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS",
            ("unix:path=" + socket).toLocal8Bit());
    return daemon;
}

bool PrivateBuses::NoServices()
{
    return WaitForCondition(
        []
        {
            return !NameOwned(QDBusConnection::systemBus(), QStringLiteral("org.freedesktop.login1")) &&
                   !NameOwned(QDBusConnection::sessionBus(),
                              QStringLiteral("org.freedesktop.portal.Desktop")) &&
                   !NameOwned(QDBusConnection::sessionBus(), QStringLiteral("org.freedesktop.Notifications"));
        });
}

StandIn::StandIn(const QString& bus, const QStringList& services, const QString& log) : m_log(log)
{
    QStringList args{QStringLiteral("--bus"), bus, QStringLiteral("--log"), log};
    args += services;
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QStringLiteral(TESMIRA_BUS_STANDIN), args);
}

StandIn::~StandIn()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool StandIn::Ready()
{
    return WaitForCondition([this] { return Log().contains("ready\n"); });
}

QByteArray StandIn::Log() const
{
    QFile file(m_log);
    // A log that cannot be opened yet reads as empty, so Ready keeps polling.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tesmira::test
