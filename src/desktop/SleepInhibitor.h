#pragma once
// Holds off the machine's sleep while a recording runs: a "sleep" inhibitor of logind over the
// system bus (its file descriptor is the hold; closing it lets go), or, where logind does not answer
// (a sandbox), the desktop portal's Inhibit on the session bus. Every call returns at once: the
// answers come back on the application's thread. No bus and no service answering: nothing is held
// and nothing is said, the recording goes on as it would.

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class QDBusPendingCallWatcher;

namespace tesmira::desktop
{

class SleepInhibitor final : public QObject
{
    Q_OBJECT
public:
    explicit SleepInhibitor(QObject* parent = nullptr);
    // Lets go of whatever is held.
    ~SleepInhibitor() override;

    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    // Asks for the hold, unless it is held or asked for already; a release waiting to happen is
    // called off.
    void Hold();
    // Lets go now; a hold still on its way is let go as soon as it arrives.
    void Release();
    // Keeps the hold `ms` more milliseconds, then lets go, unless Hold comes first.
    void ReleaseAfter(int ms);

    // True while an inhibitor is held (logind's descriptor or the portal's request).
    [[nodiscard]] bool Held() const { return m_logind.has_value() || !m_portalRequest.isEmpty(); }
    // True while a request is on its way.
    [[nodiscard]] bool Asking() const { return m_bAsking; }

signals:
    // The hold was taken or let go.
    void HeldChanged(bool held);

private:
    void AskLogind();
    void AskPortal();
    void TookLogind(QDBusPendingCallWatcher* call);
    void TookPortal(QDBusPendingCallWatcher* call);
    void LetGo();

    bool m_bWanted = false;
    bool m_bAsking = false; // a request is on its way
    std::optional<QDBusUnixFileDescriptor> m_logind;
    QString m_portalRequest; // the portal's request object while it holds
    QTimer m_releaseTimer;
};

} // namespace tesmira::desktop
