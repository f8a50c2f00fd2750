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
// The longest a claim holds its lock: one question that runs into every time-out, then the
// listening.
constexpr int claimHoldMilliseconds = 2 * connectMilliseconds + replyMilliseconds + 2000;
// Long enough for a claim under way to end, and for a lock that does not say whose it is to
// outlive any claim, with room for the lock's ever longer pauses between tries.
constexpr int claimWaitMilliseconds = claimHoldMilliseconds + 10000;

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
    // A lock whose process has ended is taken over at once. One that names no process (its start
    // was killed while writing it) is taken over once older than any claim lasts; the lock of a
    // live process never is, as that process keeps the file locked.
    lock.setStaleLockTime(claimHoldMilliseconds);
    if (!lock.tryLock(claimWaitMilliseconds))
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
