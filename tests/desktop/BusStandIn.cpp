// Stand-ins for the desktop services the program talks to, on a private bus: logind's Inhibit, the
// desktop portal's Inhibit and the notification service. Every call, and every release of a hold,
// is written as one line to a log file that the tests read.
//
// usage: tesmira_bus_standin --bus system|session --log FILE [--login1] [--portal] [--notifications]
// The bus is the one DBUS_SYSTEM_BUS_ADDRESS or DBUS_SESSION_BUS_ADDRESS names. "ready" is written
// once every name asked for is owned.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>
#include <unistd.h>

namespace
{

// Points at the QFile on main's stack; it is set before the first Log call and before any service
// is registered.
QFile* g_log = nullptr;

void Log(const QString& line)
{
    g_log->write(line.toUtf8() + '\n');
    // Flushed line by line, because the tests read the file while this process is still running.
    g_log->flush();
}

// The login manager: a hold is the write end of a pipe; it is let go when every copy is closed.
class Login1 final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    // Answers with the write end of a new pipe and watches the read end. No release call exists:
    // the end of file on the pipe tells that the last copy of the write end is gone, whether the
    // holder closed it or exited.
    Q_SCRIPTABLE QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                                 const QString& mode)
    {
        Log(QStringLiteral("inhibit %1|%2|%3|%4").arg(what, who, why, mode));
        int ends[2] = {-1, -1};
        // Without a pipe the caller gets an invalid descriptor, although the request is already in
        // the log.
        if (pipe(ends) != 0)
            return {};
        const QDBusUnixFileDescriptor hold(ends[1]); // a copy of its own
        // Were this original left open, the read end would never reach its end of file and
        // "released" would never be logged.
        close(ends[1]);
        auto* watch = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
        connect(watch, &QSocketNotifier::activated, this,
                [watch, end = ends[0]]
                {
                    char byte = 0;
                    // A byte written by the holder is swallowed and the hold stays; only a read
                    // that returns no data goes on to the release.
                    if (read(end, &byte, 1) > 0)
                        return;
                    Log(QStringLiteral("released"));
                    // The notifier is switched off before its descriptor is closed, so it never
                    // watches a closed or reused number. It is deleted later because this code
                    // runs inside its own signal.
                    watch->setEnabled(false);
                    close(end);
                    watch->deleteLater();
                });
        return hold;
    }
};

// Stands for one granted portal hold. Its object name is the bus path it was registered under,
// which is how Close finds what to unregister.
class PortalRequest final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public slots:
    Q_SCRIPTABLE void Close()
    {
        Log(QStringLiteral("portal-closed"));
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(objectName());
        // Deferred, since the call being handled is still running on this object.
        deleteLater();
    }
};

class Portal final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public slots:
    // Each call gets a request object under a path of its own, the first ending in /1, and the
    // caller releases the hold by calling Close on the returned path. Requests are registered on
    // the session bus whatever --bus says, so --portal belongs with --bus session.
    Q_SCRIPTABLE QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options)
    {
        Log(QStringLiteral("portal-inhibit %1|%2|%3")
                .arg(window, QString::number(flags), options.value(QStringLiteral("reason")).toString()));
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/standin/%1").arg(++m_count);
        auto* request = new PortalRequest;
        request->setObjectName(path);
        QDBusConnection::sessionBus().registerObject(path, request, QDBusConnection::ExportScriptableSlots);
        return QDBusObjectPath(path);
    }

private:
    int m_count = 0;
};

class Notifications final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public slots:
    Q_SCRIPTABLE uint Notify(const QString& application, uint /*replaces*/, const QString& icon,
                             const QString& summary, const QString& body, const QStringList& /*actions*/,
                             const QVariantMap& hints, int /*timeout*/)
    {
        // A line break in the body would split the entry, and the tests look for one line per
        // call.
        QString oneLine = body;
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        Log(QStringLiteral("notify %1|%2|%3|%4|%5")
                .arg(application, icon, summary, oneLine,
                     hints.value(QStringLiteral("desktop-entry")).toString()));
        return ++m_count;
    }

private:
    uint m_count = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    // Gives an empty string when the option is missing or is the last argument; for --log the open
    // below then fails and the program ends with 2.
    const auto valueOf = [&args](const QString& option)
    {
        const qsizetype at = args.indexOf(option);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    };
    QFile log(valueOf(QStringLiteral("--log")));
    // Append keeps what the file already holds, so a log path used twice collects the lines of
    // both runs.
    if (!log.open(QIODevice::Append | QIODevice::Text))
    {
        std::fprintf(stderr, "tesmira_bus_standin: no log file\n");
        return 2;
    }
    g_log = &log;
    // Any value but "system", including none, selects the session bus.
    QDBusConnection bus = valueOf(QStringLiteral("--bus")) == QStringLiteral("system")
                              ? QDBusConnection::systemBus()
                              : QDBusConnection::sessionBus();
    if (!bus.isConnected())
    {
        std::fprintf(stderr, "tesmira_bus_standin: no bus: %s\n", qPrintable(bus.lastError().message()));
        return 2;
    }
    Login1 login1;
    Portal portal;
    Notifications notifications;
    // The object is registered before the name is requested, so a client that sees the name appear
    // finds the object already there.
    const auto serve = [&bus](const char* name, const char* path, QObject* object)
    {
        return bus.registerObject(QString::fromLatin1(path), object,
                                  QDBusConnection::ExportScriptableSlots) &&
               bus.registerService(QString::fromLatin1(name));
    };
    // Once one service fails, the && skips the rest and the program exits without writing "ready".
    bool served = true;
    if (args.contains(QStringLiteral("--login1")))
        served = served && serve("org.freedesktop.login1", "/org/freedesktop/login1", &login1);
    if (args.contains(QStringLiteral("--portal")))
        served =
            served && serve("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", &portal);
    if (args.contains(QStringLiteral("--notifications")))
        served = served &&
                 serve("org.freedesktop.Notifications", "/org/freedesktop/Notifications", &notifications);
    if (!served)
    {
        std::fprintf(stderr, "tesmira_bus_standin: could not own the names\n");
        return 2;
    }
    // Calls that arrive before exec starts wait in the connection until the loop runs, so a test
    // may call as soon as it sees this line.
    Log(QStringLiteral("ready"));
    return application.exec();
}

#include "BusStandIn.moc"
