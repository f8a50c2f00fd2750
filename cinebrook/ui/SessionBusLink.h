#pragma once

#include <QDBusConnection>

namespace cinebrook {

// The session bus that the environment names now. The program keeps one connection to it; when
// that bus went away, or the environment names another (the session's bus was started again),
// the old connection is dropped and the named bus joined afresh, so a request goes where the
// desktop's services are rather than to a bus that is gone. Main thread only.
class SessionBusLink {
public:
    static QDBusConnection current();
};

}  // namespace cinebrook
