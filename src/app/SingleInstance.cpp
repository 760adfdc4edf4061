#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QHostInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace app {

namespace {

const QByteArray raiseRequest = "raise\n";
const QByteArray raiseAnswer = "raised\n";
// Longer than any request; a peer that sends more without a line break is cut off.
constexpr qint64 longestRequest = 64;

} // namespace

SingleInstance::SingleInstance(const QString& folder, const QString& name)
    : lockPath_(folder + QLatin1Char('/') + name + QStringLiteral(".lock")),
      socketPath_(folder + QLatin1Char('/') + name + QStringLiteral(".socket"))
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim()
{
    if (server_)
        return Claim::Ours;
    auto lock = std::make_unique<QLockFile>(lockPath_);
    // Held for the whole run: only a holder that no longer lives makes the lock stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return lock->error() == QLockFile::LockFailedError ? Claim::Another : Claim::Unavailable;
    // Whatever socket is left belongs to a copy that died: the lock is ours.
    QLocalServer::removeServer(socketPath_);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath_)) {
        delete server;
        return Claim::Unavailable;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::answer);
    lock_ = std::move(lock);
    server_ = server;
    return Claim::Ours;
}

void SingleInstance::answer()
{
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            if (!peer->canReadLine()) {
                if (peer->bytesAvailable() > longestRequest)
                    peer->abort();
                return;
            }
            const QByteArray request = peer->readLine(longestRequest);
            if (request == raiseRequest) {
                emit raiseRequested();
                peer->write(raiseAnswer);
                peer->flush();
            }
            peer->disconnectFromServer();
        });
    }
}

bool SingleInstance::askToRaise(int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // The holder may have taken the lock a moment ago and not listen yet.
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(raiseRequest);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    return socket.readLine(longestRequest) == raiseAnswer;
}

QString instanceName(const QString& loginName)
{
    return QStringLiteral("running-%1@%2").arg(loginName, QHostInfo::localHostName());
}

} // namespace app
