/*
 * Each post takes the mutex, checks the window pointer and queues a heap event, which Qt then owns
 * and deletes after delivery. The event loop later brings it to the filter on the window's thread,
 * which picks the transport's handler by event type. The mutex covers the window pointer alone;
 * the transport pointer has no lock, so it must be set on the window's thread.
 */
#include "CTransportEventBridge.h"

#include "transport/CBlockArrivedEvent.h"
#include "transport/CRunEndedEvent.h"
#include "transport/CStopRequestEvent.h"
#include "transport/CTransport.h"

#include <QCoreApplication>

namespace tesmira::transport
{

CTransportEventBridge::CTransportEventBridge(QObject* window) : QObject(window), m_pWindow(window)
{
    window->installEventFilter(this);
}

CTransportEventBridge::~CTransportEventBridge()
{
    Detach();
}

void CTransportEventBridge::SetTransport(CTransport* transport)
{
    m_pTransport = transport;
}

// Waits on the mutex for a post in progress, so no post uses the window pointer once this returns.
// Events already queued still reach the filter.
void CTransportEventBridge::Detach()
{
    platform::MutexLock lock(m_mutex);
    m_pWindow = nullptr;
}

void CTransportEventBridge::PostStopRequest()
{
    platform::MutexLock lock(m_mutex);
    if (m_pWindow != nullptr)
        QCoreApplication::postEvent(m_pWindow, new CStopRequestEvent());
}

void CTransportEventBridge::PostBlockArrived(audio::BlockArrivedNotice notice)
{
    platform::MutexLock lock(m_mutex);
    if (m_pWindow != nullptr)
        QCoreApplication::postEvent(m_pWindow, new CBlockArrivedEvent(std::move(notice)));
}

void CTransportEventBridge::PostRunEnded()
{
    platform::MutexLock lock(m_mutex);
    if (m_pWindow != nullptr)
        QCoreApplication::postEvent(m_pWindow, new CRunEndedEvent());
}

bool CTransportEventBridge::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == CStopRequestEvent::kType)
    {
        if (m_pTransport != nullptr)
            m_pTransport->OnStopRequest();
        // Consumed even without a transport, so the window's own handlers never see it.
        return true;
    }
    if (event->type() == CBlockArrivedEvent::kType)
    {
        // The notice lives inside the event, so the reference holds only during this call.
        if (m_pTransport != nullptr)
            m_pTransport->OnBlockArrived(static_cast<CBlockArrivedEvent*>(event)->Notice());
        return true;
    }
    if (event->type() == CRunEndedEvent::kType)
    {
        if (m_pTransport != nullptr)
            m_pTransport->OnRunEnded();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tesmira::transport
