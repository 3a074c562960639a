#pragma once
// Desktop notifications (org.freedesktop.Notifications on the session bus), sent without waiting for
// an answer. Nobody answering is no failure: the notice is simply not shown.

#include <QObject>
#include <QString>

namespace tesmira::desktop
{

class DesktopNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    // Asks the desktop to show `summary` with `body`, as the program's own notice (its desktop entry
    // names it). Returns at once.
    void Notify(const QString& summary, const QString& body);
};

} // namespace tesmira::desktop
