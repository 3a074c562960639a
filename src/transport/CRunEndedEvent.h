#pragma once
// An audio thread's last post of a run, to the main window as an event: its work is done (a
// recording's file is finished), so a Stop waiting for it can end without waiting on the thread.

#include <QEvent>

namespace tesmira::transport
{

class CRunEndedEvent final : public QEvent
{
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 3);

    CRunEndedEvent() : QEvent(kType) {}
};

} // namespace tesmira::transport
