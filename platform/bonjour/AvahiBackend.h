#pragma once

#include "DiscoveryBackend.h"
#include "QtAvahiPoll.h"

#include <avahi-client/client.h>

#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace platform::bonjour {

// The mDNS daemon through the Avahi client library on the system D-Bus, polled from Qt's event
// loop. The client is made with the first browse and waits for a daemon that is not there
// yet (one log line); when the daemon goes away, every instance heard is removed and the
// resolutions under way fail, and when one comes back the browses start again. Main thread
// only; requests must be gone before the backend.
class AvahiBackend : public DiscoveryBackend {
public:
    AvahiBackend();
    ~AvahiBackend() override;
    AvahiBackend(const AvahiBackend&) = delete;
    AvahiBackend& operator=(const AvahiBackend&) = delete;

    std::unique_ptr<Request> browse(const std::string& type, BrowseListener& listener) override;
    std::unique_ptr<Request> resolve(const ServiceInstance& instance, ResolveAnswer answer) override;

    // Whether a daemon answers now.
    bool isDaemonRunning() const { return running_; }

private:
    class Browse;
    class Resolution;

    static void clientChanged(AvahiClient* client, AvahiClientState state, void* backend);
    void connectToDaemon();
    void daemonRunning(AvahiClient* client);
    void daemonAway();
    void clientFailed(AvahiClient* client);
    bool isOpen(const Browse* browse) const;

    QtAvahiPoll poll_;
    AvahiClient* client_ = nullptr;
    bool running_ = false;
    bool waitingLogged_ = false;
    bool unreachableLogged_ = false;
    std::vector<Browse*> browses_;
    std::vector<Resolution*> resolutions_;
    // Context of the work put off until the event loop has control again.
    QObject context_;
};

}  // namespace platform::bonjour
