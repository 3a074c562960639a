/*
 * Runs one request for a sleep hold at a time, first to logind and then, if that fails, to the
 * portal. m_bWanted is what the caller last asked for and m_bAsking says an answer is still due;
 * the two change independently, so each answer is checked against m_bWanted when it arrives.
 * Letting go goes through LetGo, whichever service gave the hold.
 */
#include "SleepInhibitor.h"

#include "BusConnection.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace tesmira::desktop
{
namespace
{

constexpr const char* kWho = "Tesmira Recording";
constexpr const char* kWhy = "Recording a meeting";
// A bus that takes longer than this to answer has no inhibitor for us.
constexpr int kCallTimeoutMs = 10000;
// The portal's Inhibit flag for suspending the machine.
constexpr uint kPortalSuspend = 4;

} // namespace

SleepInhibitor::SleepInhibitor(QObject* parent) : QObject(parent)
{
    m_releaseTimer.setSingleShot(true);
    connect(&m_releaseTimer, &QTimer::timeout, this, &SleepInhibitor::Release);
}

SleepInhibitor::~SleepInhibitor()
{
    m_bWanted = false;
    LetGo();
}

void SleepInhibitor::Hold()
{
    m_releaseTimer.stop();
    m_bWanted = true;
    // With a request already under way, setting m_bWanted is enough: after Hold, Release, Hold in
    // quick succession the first request's answer is simply kept.
    if (Held() || m_bAsking)
        return;
    m_bAsking = true;
    AskLogind();
}

void SleepInhibitor::Release()
{
    m_releaseTimer.stop();
    m_bWanted = false;
    LetGo();
}

void SleepInhibitor::ReleaseAfter(int ms)
{
    // Without a wanted hold there is nothing to delay. A second call while the timer runs starts
    // the wait afresh.
    if (!m_bWanted)
        return;
    m_releaseTimer.start(ms);
}

void SleepInhibitor::AskLogind()
{
    WhenBusConnected(
        QDBusConnection::SystemBus, this,
        [this](QDBusConnection bus)
        {
            if (!bus.isConnected())
            {
                // m_bAsking stays true across the change to the portal, so a Hold in between
                // starts no second request.
                AskPortal();
                return;
            }
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
            call << QStringLiteral("sleep") << QString::fromLatin1(kWho) << QString::fromLatin1(kWhy)
                 << QStringLiteral("block");
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this, &SleepInhibitor::TookLogind);
        });
}

void SleepInhibitor::TookLogind(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
    if (reply.isError() || !reply.value().isValid())
    {
        // No logind here (or it refused): the portal may speak for it.
        AskPortal();
        return;
    }
    // Cleared only on this branch: after a refusal the request lives on in AskPortal.
    m_bAsking = false;
    if (!m_bWanted)
        return; // released meanwhile: the descriptor closes with the reply
    // The stored copy keeps the descriptor open after the reply and its watcher are gone, and with
    // it the hold.
    m_logind = reply.value();
    emit HeldChanged(true);
}

void SleepInhibitor::AskPortal()
{
    WhenBusConnected(
        QDBusConnection::SessionBus, this,
        [this](QDBusConnection bus)
        {
            if (!bus.isConnected())
            {
                m_bAsking = false;
                return;
            }
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.portal.Desktop"),
                QStringLiteral("/org/freedesktop/portal/desktop"),
                QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
            call << QString() << kPortalSuspend
                 << QVariantMap{{QStringLiteral("reason"), QString::fromLatin1(kWhy)}};
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this, &SleepInhibitor::TookPortal);
        });
}

void SleepInhibitor::TookPortal(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    m_bAsking = false;
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError())
        return; // nobody holds off sleep here: the recording goes on without
    // Stored before m_bWanted is looked at, because LetGo needs the path to close a request that
    // is no longer wanted.
    m_portalRequest = reply.value().path();
    if (!m_bWanted)
    {
        LetGo();
        return;
    }
    emit HeldChanged(true);
}

void SleepInhibitor::LetGo()
{
    // Read before both holds are cleared, so that a call with nothing held emits no signal. The
    // signal itself comes last, when Held() already answers false to whoever receives it.
    const bool held = Held();
    m_logind.reset();
    if (!m_portalRequest.isEmpty())
    {
        // The portal holds until its request is closed; the answer is of no interest.
        QDBusMessage close = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), m_portalRequest,
            QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close"));
        // A portal that is not running is not started merely to be told to close a request.
        close.setAutoStartService(false);
        QDBusConnection::sessionBus().send(close);
        m_portalRequest.clear();
    }
    if (held)
        emit HeldChanged(false);
}

} // namespace tesmira::desktop
