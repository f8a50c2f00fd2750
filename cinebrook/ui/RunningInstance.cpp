/*
 * A single-instance handshake over a local socket. The client sends one fixed request line and
 * waits for a fixed reply line. The server checks each connection's first line, runs the callback,
 * replies and disconnects. Every client step is bounded by a timeout, and the server drops any
 * connection that sends anything else.
 */
#include "RunningInstance.h"

#include "Log.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace cinebrook {

namespace {

const QByteArray comeForwardRequest = "come forward\n";
const QByteArray doneReply = "done\n";
// A running Cinebrook answers from its event loop; a loaded machine may keep it a while.
constexpr int connectMilliseconds = 3000;
constexpr int replyMilliseconds = 10000;
constexpr qint64 longestRequest = 64;

}  // namespace

QString RunningInstance::socketPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath(QStringLiteral("Cinebrook"));
}

bool RunningInstance::askToComeForward(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(connectMilliseconds)) return false;
    socket.write(comeForwardRequest);
    if (!socket.waitForBytesWritten(connectMilliseconds)) return false;
    // Reads until a full line is buffered, since the reply can arrive in pieces; each wait may
    // take up to ten seconds.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(replyMilliseconds)) return false;
    return socket.readLine() == doneReply;
}

bool RunningInstance::listen(std::function<void()> onRequest, const QString& path) {
    onRequest_ = std::move(onRequest);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // Removes a socket left behind first; otherwise listening on the same path would fail.
    QLocalServer::removeServer(path);
    if (!server_.listen(path)) {
        platform::logMessage("Cannot listen for later starts on %s: %s", qUtf8Printable(path),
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

void RunningInstance::answer(QLocalSocket* socket) {
    // Without a full line yet it waits for more data, but it aborts once more than 64 bytes have
    // piled up without a newline.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > longestRequest) socket->abort();
        return;
    }
    // Reads at most 65 bytes, so a longer line can never equal the request; anything but the exact
    // request line aborts the connection.
    if (socket->readLine(longestRequest + 1) != comeForwardRequest) {
        socket->abort();
        return;
    }
    if (onRequest_) onRequest_();
    socket->write(doneReply);
    socket->disconnectFromServer();
}

}  // namespace cinebrook
