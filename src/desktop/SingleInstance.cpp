#include "SingleInstance.h"

#include "InstanceMessage.h"

#include <QLocalSocket>
#include <QLockFile>
#include <QMetaMethod>
#include <QPointer>
#include <QTimer>

namespace tesmira::desktop
{
namespace
{

// A local connection is made or refused at once; these only bound a kernel that is very busy.
constexpr int kConnectMs = 2000;
constexpr int kWriteMs = 2000;
// Two starts at the same moment: the second waits this long for the first to be listening.
constexpr int kLockMs = 5000;
// A client that connects and says nothing is dropped after this.
constexpr int kQuietClientMs = 10000;

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_strPath(std::move(socketPath))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

SingleInstance::~SingleInstance()
{
    // The socket goes with the window; the next start listens at once.
    m_server.close();
}

SingleInstance::Claim SingleInstance::ClaimOrHandOver(const QString& file)
{
    // Between looking for a window and listening, no other start of ours may do the same.
    QLockFile lock(m_strPath + QStringLiteral(".lock"));
    const bool locked = lock.tryLock(kLockMs);
    if (HandOver(file))
        return Claim::HandedOver;
    // Nobody answered: nothing listens, or a crashed window left its socket. Either way it is ours now.
    QLocalServer::removeServer(m_strPath);
    if (!m_server.listen(m_strPath))
    {
        m_strProblem = m_server.errorString();
        return Claim::Alone;
    }
    if (locked)
        lock.unlock();
    return Claim::First;
}

bool SingleInstance::HandOver(const QString& file)
{
    QLocalSocket socket;
    socket.connectToServer(m_strPath);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    socket.write(EncodeInstanceMessage(file));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(kWriteMs))
            return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteMs);
    return true;
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection())
    {
        QPointer<QLocalSocket> guarded(socket);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this,
                [this, guarded, buffer]
                {
                    if (guarded == nullptr)
                        return;
                    buffer->append(guarded->readAll());
                    bool bad = false;
                    const std::optional<QString> file = TakeInstanceMessage(*buffer, bad);
                    if (bad)
                    {
                        guarded->abort();
                        return;
                    }
                    if (!file)
                        return;
                    guarded->disconnectFromServer();
                    if (isSignalConnected(QMetaMethod::fromSignal(&SingleInstance::RaiseAsked)))
                        emit RaiseAsked(*file);
                    else
                        m_waiting = *file;
                });
        QTimer::singleShot(kQuietClientMs, socket,
                           [guarded]
                           {
                               if (guarded != nullptr)
                                   guarded->abort();
                           });
    }
}

} // namespace tesmira::desktop
