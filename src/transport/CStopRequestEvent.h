#pragma once
// The audio threads' stop request, posted to the main window as an event (WM_APP + 1 on the desktop).

#include <QEvent>

namespace tesmira::transport
{

class CStopRequestEvent final : public QEvent
{
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1);

    CStopRequestEvent() : QEvent(kType) {}
};

} // namespace tesmira::transport
