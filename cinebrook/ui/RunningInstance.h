#pragma once

#include <QLocalServer>
#include <QString>

#include <functional>

class QLocalSocket;

namespace cinebrook {

// Cinebrook runs once per user: a second start asks the running one, over a local socket
// in the user's runtime folder, to bring its main window forward, then ends. Main thread only.
class RunningInstance : public QObject {
public:
    // "Cinebrook" in $XDG_RUNTIME_DIR (Qt's runtime folder when that is unset or unusable).
    static QString socketPath();

    // True when a running Cinebrook took the request and answered it, within a few seconds;
    // false when none listens, or a socket is left from one that ended or hangs.
    static bool askToComeForward(const QString& path = socketPath());

    // Answers every later start by running onRequest. Replaces a socket left by a Cinebrook
    // that ended: call it only while holding the store lock. False when it cannot listen.
    bool listen(std::function<void()> onRequest, const QString& path = socketPath());

private:
    void answer(QLocalSocket* socket);

    QLocalServer server_;
    std::function<void()> onRequest_;
};

}  // namespace cinebrook
