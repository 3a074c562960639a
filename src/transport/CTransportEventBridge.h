#pragma once
// Carries the audio threads' messages to the transport on the window's thread: the engine posts
// through this object (any thread), which posts a stop-request, block-arrived or run-ended event to
// the main window; a filter on the window takes those events and calls the transport's handlers.
// Posting never waits for the window, which may be blocked in the engine's Stop at that moment.

#include "audio/IEngineNotify.h"
#include "platform/ThreadSafety.h"

#include <QObject>

#include <mutex>

namespace tesmira::transport
{

class CTransport;

class CTransportEventBridge final : public QObject, public audio::IEngineNotify
{
    Q_OBJECT
public:
    // Filters the events of `window`, which must live on the thread that runs the transport. The
    // bridge becomes a child of the window, so it outlives the window's members (the engine).
    explicit CTransportEventBridge(QObject* window);
    ~CTransportEventBridge() override;

    // The transport that handles the events (none: the events are dropped).
    void SetTransport(CTransport* transport);
    // From now on posts go nowhere (the window is going away). Safe against posts in progress.
    void Detach();

    // audio::IEngineNotify, called on the audio threads.
    void PostStopRequest() override;
    void PostBlockArrived(audio::BlockArrivedNotice notice) override;
    void PostRunEnded() override;

protected:
    [[nodiscard]] bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::Mutex m_mutex; // guards m_pWindow against a post racing the window's end
    QObject* m_pWindow GUARDED_BY(m_mutex);
    CTransport* m_pTransport = nullptr;
};

} // namespace tesmira::transport
