#pragma once

#include <avahi-common/watch.h>

#include <QObject>

namespace platform::bonjour {

// Avahi's main-loop interface over Qt's event loop: file descriptors are watched with socket
// notifiers and timeouts run on timers, so every Avahi callback arrives on the thread that
// runs this object's event loop. The Avahi client using it must be freed first: that frees
// the client's watches and timeouts.
class QtAvahiPoll {
public:
    QtAvahiPoll();
    ~QtAvahiPoll();
    QtAvahiPoll(const QtAvahiPoll&) = delete;
    QtAvahiPoll& operator=(const QtAvahiPoll&) = delete;

    const AvahiPoll* api() const { return &api_; }

private:
    AvahiPoll api_{};
    // Parent of every notifier and timer.
    QObject owner_;
};

}  // namespace platform::bonjour
