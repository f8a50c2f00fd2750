#pragma once

#include <QLocalServer>
#include <QString>

#include <functional>

class QLocalSocket;

namespace platform {

// A program that runs once per user: a later start asks the running one, over a local socket in
// the user's runtime folder, to come forward (what that shows is the program's business), then
// ends. Main thread only, once the application object exists.
class RunningInstance : public QObject {
public:
    enum class Claim {
        running,     // no copy answered: this one goes on, listening for later starts
        handedOver,  // a running copy took the request: this start ends
    };

    // `programName` in $XDG_RUNTIME_DIR (Qt's runtime folder when that is unset or unusable).
    static QString socketPath(const QString& programName);

    // True when a running copy took the request and answered it, within a few seconds;
    // false when none listens, or a socket is left from one that ended or hangs.
    static bool askToComeForward(const QString& path);

    // Answers every later start by running onRequest. Replaces a socket left by a copy that
    // ended: call it only while no other copy can be starting (as under a lock of the program's
    // own). False when it cannot listen.
    bool listen(std::function<void()> onRequest, const QString& path);

    // askToComeForward, then listen when no copy answered, as one step among the starts of one
    // user: of copies started at the same moment, one listens and the others hand over to it. A
    // lock on a file beside the socket makes it one step; the system drops it with a start that
    // was killed, and one held for longer than a start can need (a start that hangs) is waited
    // for no longer, so the worst a new start waits is bounded.
    Claim claim(std::function<void()> onRequest, const QString& path);

private:
    void answer(QLocalSocket* socket);

    QLocalServer server_;
    std::function<void()> onRequest_;
};

}  // namespace platform
