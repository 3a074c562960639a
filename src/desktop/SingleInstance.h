#pragma once
// One window per user and settings file. The first start listens on a local socket private to the
// user; a second start finds it, hands over the file named on its command line (or just "raise")
// and ends, so two windows never write one settings file. A socket left by a crashed window answers
// nobody: it is removed and listened on again.

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace tesmira::desktop
{

class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    enum class Claim
    {
        First,      // no window ran: this start listens from now on
        HandedOver, // a window runs and has been told: this start ends
        Alone,      // the socket cannot be used (no folder for it): this start runs on its own
    };

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands `file` (absolute, or empty) to a window already running, or starts listening. Bounded: a
    // running window's socket takes the message at once (the kernel keeps it until that window
    // reads it), so this never waits on the other window's thread.
    Claim ClaimOrHandOver(const QString& file);

    const QString& SocketPath() const { return m_strPath; }
    // Why a claim came out Alone.
    const QString& Problem() const { return m_strProblem; }
    // The last request that came while nobody listened to RaiseAsked yet (the window was still
    // being made), once.
    std::optional<QString> TakeWaiting() { return std::exchange(m_waiting, std::nullopt); }

signals:
    // A later start asked for the window (on the application's thread); `file` is empty or the file
    // it was given.
    void RaiseAsked(const QString& file);

private:
    [[nodiscard]] bool HandOver(const QString& file);
    void OnNewConnection();

    QString m_strPath;
    QString m_strProblem;
    QLocalServer m_server;
    std::optional<QString> m_waiting;
};

} // namespace tesmira::desktop
