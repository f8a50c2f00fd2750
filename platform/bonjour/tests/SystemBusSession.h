#pragma once

#include "PeerProcess.h"

#include <memory>
#include <optional>
#include <string>

namespace platform::bonjour {

// A private D-Bus "system" bus for the avahi-daemon of tests and its clients. This process, and
// every program it starts, is pointed at it through DBUS_SYSTEM_BUS_ADDRESS, set before main
// in every test program that links this. One bus serves the whole test process, because
// libdbus reads the address once per process; it is started on first use and stopped by PID
// at exit.
class SystemBusSession {
public:
    // Why avahi-daemon cannot run for tests here (not root, a program missing), or nothing.
    static std::optional<std::string> unavailableReason();
    // Starts the bus the first time; throws std::runtime_error when it cannot start.
    static SystemBusSession& shared();

    ~SystemBusSession();
    SystemBusSession(const SystemBusSession&) = delete;
    SystemBusSession& operator=(const SystemBusSession&) = delete;

    // "unix:path=…"
    const std::string& address() const { return address_; }

private:
    SystemBusSession();

    std::unique_ptr<testpeers::PeerProcess> bus_;
    std::string address_;
};

}  // namespace platform::bonjour
