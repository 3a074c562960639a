#include "DesktopNotifier.h"

#include "BusConnection.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

namespace tesmira::desktop
{
namespace
{

constexpr const char* kApplicationName = "Tesmira Recording Utility";
// The desktop entry's name (res/tesmira-recording.desktop), also the icon's.
constexpr const char* kDesktopEntry = "tesmira-recording";
constexpr int kCallTimeoutMs = 10000;
// The notification's urgency: 1 is "normal" (2, "critical", would stay until clicked away).
constexpr unsigned char kNormalUrgency = 1;

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

void DesktopNotifier::Notify(const QString& summary, const QString& body)
{
    WhenBusConnected(
        QDBusConnection::SessionBus, this,
        [this, summary, body](QDBusConnection bus)
        {
            if (!bus.isConnected())
                return;
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.Notifications"),
                QStringLiteral("/org/freedesktop/Notifications"),
                QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
            const QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry)},
                                    {QStringLiteral("urgency"), QVariant::fromValue(kNormalUrgency)}};
            call << QString::fromLatin1(kApplicationName) << 0u << QString::fromLatin1(kDesktopEntry)
                 << summary << body << QStringList() << hints << -1;
            // The answer (the notice's number) is not needed; the watcher only cleans up after it.
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
            connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
        });
}

} // namespace tesmira::desktop
