#pragma once

#include "NetworkNamespace.h"
#include "PeerProcess.h"
#include "ScratchFolder.h"

#include <memory>
#include <string>

namespace platform::bonjour {

// avahi-daemon for one test, on the process's private system bus (SystemBusSession) and in a
// network namespace of its own, so that its multicasts never leave the namespace. The
// namespace has `lo` and, when asked for, a second interface ("v0", 10.9.9.1, one end of a
// veth pair inside it), so that the daemon reports each service once per interface. IPv4
// only: interface numbers inside mean nothing outside, where IPv6 link-local scopes would be
// read. Needs root (SystemBusSession::unavailableReason()).
class AvahiDaemon {
public:
    // The daemon's host name: its services resolve to "peershost.local".
    static constexpr const char* hostName = "peershost";
    static constexpr const char* secondInterfaceAddress = "10.9.9.1";

    struct Options {
        bool startNow = true;
        bool secondInterface = false;
    };

    // Throws std::runtime_error when the namespace or the daemon cannot be made.
    explicit AvahiDaemon(Options options);
    AvahiDaemon() : AvahiDaemon(Options{}) {}
    ~AvahiDaemon();
    AvahiDaemon(const AvahiDaemon&) = delete;
    AvahiDaemon& operator=(const AvahiDaemon&) = delete;

    // Starts the daemon and waits until it has started up.
    void start();
    // SIGTERM, and waits for it to exit.
    void stop();
    bool isRunning();

    // Takes the second interface down or brings it up again.
    void setSecondInterfaceUp(bool up);

    std::string logText() const;

private:
    void writeConfiguration(bool secondInterface) const;

    testpeers::ScratchFolder scratch_;
    testpeers::NetworkNamespace namespace_;
    std::unique_ptr<testpeers::PeerProcess> daemon_;
    int starts_ = 0;
};

}  // namespace platform::bonjour
