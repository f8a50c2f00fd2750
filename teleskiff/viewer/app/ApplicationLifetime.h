#pragma once

#include "ObserverRegistration.h"

#include <QObject>

class QWidget;

namespace teleskiff {

// When the program ends, in place of Qt's rule that ends it with its last window: that rule
// quit the program, and with it the reverse-connection listener, discovery and port mapping,
// when the last connection window closed after the user had closed the host list. Here the
// program ends by Quit, or when the user closes the host list window while no connection is
// open; when the last connection ends while the host list is closed, the host list comes back,
// so the program is never left running with no window to reach it by. A connection counts as
// open from its start (connecting, waiting in the credentials panel) until its clean-up.
// Main thread only.
class ApplicationLifetime : public QObject {
    Q_OBJECT

public:
    explicit ApplicationLifetime(QWidget& hostListWindow);
    ~ApplicationLifetime() override;

    // A connection window is open, or a connection is being made or cleaned up.
    static bool connectionsOpen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ending() const { return quitAsked_ || eventLoopEnded_; }
    void hostListClosed();
    void showHostListWhenNothingIsOpen();
    void quitAsked();

    QWidget& hostListWindow_;
    const bool quitOnLastWindowClosedBefore_;
    // From a quit request until the event loop goes on after it (a window refused to close).
    bool quitAsked_ = false;
    bool eventLoopEnded_ = false;
    // Closed by the user and not shown since.
    bool hostListClosed_ = false;
    platform::ObserverRegistration connectionEnded_;
};

}  // namespace teleskiff
