#include "RunningInstance.h"

#include "Log.h"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace platform {

namespace {

const QByteArray comeForwardRequest = "come forward\n";
const QByteArray doneReply = "done\n";
// A running copy answers from its event loop; a loaded machine may keep it a while.
constexpr int connectMilliseconds = 3000;
constexpr int replyMilliseconds = 10000;
constexpr qint64 longestRequest = 64;
// A claim holds its lock through one question that may run into every time-out, then listens.
constexpr int claimLockMilliseconds = 2 * connectMilliseconds + replyMilliseconds + 2000;

}  // namespace

QString RunningInstance::socketPath(const QString& programName) {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath(programName);
}

bool RunningInstance::askToComeForward(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(connectMilliseconds)) return false;
    socket.write(comeForwardRequest);
    if (!socket.waitForBytesWritten(connectMilliseconds)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(replyMilliseconds)) return false;
    return socket.readLine() == doneReply;
}

bool RunningInstance::listen(std::function<void()> onRequest, const QString& path) {
    onRequest_ = std::move(onRequest);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);
    if (!server_.listen(path)) {
        logMessage("Cannot listen for later starts on %s: %s", qUtf8Printable(path),
                   qUtf8Printable(server_.errorString()));
        return false;
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
    return true;
}

RunningInstance::Claim RunningInstance::claim(std::function<void()> onRequest, const QString& path) {
    QLockFile lock(path + QStringLiteral(".lock"));
    // Only a live process holds it, however long: one that ended left it to the next start.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(claimLockMilliseconds))
        logMessage("Another start keeps %s locked: going on without it", qUtf8Printable(lock.fileName()));
    if (askToComeForward(path)) return Claim::handedOver;
    listen(std::move(onRequest), path);
    return Claim::running;
}

void RunningInstance::answer(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > longestRequest) socket->abort();
        return;
    }
    if (socket->readLine(longestRequest + 1) != comeForwardRequest) {
        socket->abort();
        return;
    }
    if (onRequest_) onRequest_();
    socket->write(doneReply);
    socket->disconnectFromServer();
}

}  // namespace platform
