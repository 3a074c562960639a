#pragma once
// The session and system buses, reached without holding the caller: the first use of a bus connects
// on a thread of its own (a bus daemon that is slow to answer would otherwise hold the window), and
// everyone who asked meanwhile is answered on the application's thread once the connection is made
// or has failed.

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace tesmira::desktop
{

// Calls `ready` on the application's thread with the bus's connection (not connected when there is
// no bus), unless `context` is gone by then. Needs a QCoreApplication; call it on its thread.
void WhenBusConnected(QDBusConnection::BusType bus, QObject* context,
                      std::function<void(QDBusConnection)> ready);

} // namespace tesmira::desktop
