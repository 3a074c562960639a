#pragma once
// Private buses for the desktop tests: one dbus-daemon of the tests' own stands for the system bus,
// another for the session bus, and stand-in services (tesmira_bus_standin) log every call they get.
// A process's buses are fixed at their first use: start them before anything touches D-Bus.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tesmira::test
{

// Runs the event loop until `condition` holds; generous, the machine may be loaded.
bool WaitForCondition(const std::function<bool()>& condition, int ms = 20000);

class PrivateBuses
{
public:
    // Starts both daemons and points DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS at them.
    // Needs a QCoreApplication.
    PrivateBuses();
    ~PrivateBuses();
    PrivateBuses(const PrivateBuses&) = delete;
    PrivateBuses& operator=(const PrivateBuses&) = delete;

    bool Started() const { return m_system != nullptr && m_session != nullptr; }
    // A folder of the buses' own, for logs.
    const QString& Folder() const { return m_folder; }
    // True once no stand-in owns a name of the services on either bus (an earlier test's has gone).
    static bool NoServices();

private:
    std::unique_ptr<QProcess> Start(const QString& name);

    QString m_folder;
    std::unique_ptr<QProcess> m_system;
    std::unique_ptr<QProcess> m_session;
};

// One stand-in service for the length of a test.
class StandIn
{
public:
    // `bus`: "system" or "session"; `services`: --login1, --portal, --notifications.
    StandIn(const QString& bus, const QStringList& services, const QString& log);
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // Waits until the stand-in owns its names.
    bool Ready();
    QByteArray Log() const;
    bool Logged(const QByteArray& line) const { return Log().contains(line + '\n'); }

private:
    QString m_log;
    QProcess m_process;
};

} // namespace tesmira::test
