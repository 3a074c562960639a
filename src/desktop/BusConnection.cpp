#include "BusConnection.h"

#include "platform/ThreadSafety.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <mutex>
#include <vector>

namespace tesmira::desktop
{
namespace
{

struct Waiter
{
    QPointer<QObject> context;
    std::function<void(QDBusConnection)> ready;
};

// One per bus, for the life of the process (the connection itself is Qt's, shared by the process).
struct BusState
{
    platform::Mutex mutex;
    bool connecting GUARDED_BY(mutex) = false;
    bool known GUARDED_BY(mutex) = false; // the connection has been made (or has failed)
    std::vector<Waiter> waiters GUARDED_BY(mutex);
};

BusState& StateOf(QDBusConnection::BusType bus)
{
    static BusState session;
    static BusState system;
    return bus == QDBusConnection::SystemBus ? system : session;
}

QDBusConnection ConnectionOf(QDBusConnection::BusType bus)
{
    return bus == QDBusConnection::SystemBus ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
}

// On the application's thread: everyone who waited gets the connection.
void AnswerWaiters(QDBusConnection::BusType bus)
{
    BusState& state = StateOf(bus);
    std::vector<Waiter> waiters;
    {
        platform::MutexLock lock(state.mutex);
        state.known = true;
        state.connecting = false;
        waiters.swap(state.waiters);
    }
    const QDBusConnection connection = ConnectionOf(bus);
    for (Waiter& waiter : waiters)
        if (waiter.context != nullptr)
            waiter.ready(connection);
}

} // namespace

void WhenBusConnected(QDBusConnection::BusType bus, QObject* context,
                      std::function<void(QDBusConnection)> ready)
{
    BusState& state = StateOf(bus);
    bool known = false;
    {
        platform::MutexLock lock(state.mutex);
        known = state.known;
        if (!known)
        {
            state.waiters.push_back(Waiter{context, std::move(ready)});
            if (state.connecting)
                return;
            state.connecting = true;
        }
    }
    if (known)
    {
        // Connected before: the connection is Qt's from here on, and using it never waits.
        ready(ConnectionOf(bus));
        return;
    }
    QThread* connector = QThread::create(
        [bus]
        {
            (void)ConnectionOf(bus).isConnected();
            // The answers go out on the application's thread, which owns the contexts.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [bus] { AnswerWaiters(bus); }, Qt::QueuedConnection);
        });
    QObject::connect(connector, &QThread::finished, connector, &QObject::deleteLater);
    connector->start();
}

} // namespace tesmira::desktop
