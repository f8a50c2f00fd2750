#include "RunningInstance.h"

#include "Log.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace platform {

namespace {

const QByteArray comeForwardRequest = "come forward\n";
const QByteArray doneReply = "done\n";
// A running copy answers from its event loop; a loaded machine may keep it a while.
constexpr int connectMilliseconds = 3000;
constexpr int replyMilliseconds = 10000;
constexpr qint64 longestRequest = 64;
// A claim holds its lock through one question that may run into every time-out, then listens.
constexpr std::chrono::milliseconds claimWait{2 * connectMilliseconds + replyMilliseconds + 2000};
constexpr std::chrono::milliseconds lockRetryPause{20};

// An exclusive lock on the file (made when missing), waited for until the deadline: its
// descriptor, which unlocks as it closes, or -1. The system drops the lock with the process that
// holds it, so only a live start can keep another waiting.
int lockFile(const QString& path, std::chrono::steady_clock::time_point deadline) {
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        logMessage("Cannot open %s: %s", name.constData(), std::strerror(errno));
        return -1;
    }
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR && (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)) {
            logMessage("Another start keeps %s locked: going on without it", name.constData());
            ::close(descriptor);
            return -1;
        }
        std::this_thread::sleep_for(lockRetryPause);
    }
    return descriptor;
}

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
    const int lock = lockFile(path + QStringLiteral(".lock"), std::chrono::steady_clock::now() + claimWait);
    Claim claim = Claim::handedOver;
    if (!askToComeForward(path)) {
        listen(std::move(onRequest), path);
        claim = Claim::running;
    }
    if (lock >= 0) ::close(lock);
    return claim;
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
