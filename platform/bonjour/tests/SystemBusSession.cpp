#include "SystemBusSession.h"

#include "NetworkNamespace.h"
#include "ProgramSearch.h"
#include "Readiness.h"
#include "ScratchFolder.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace platform::bonjour {

namespace {

using namespace std::chrono_literals;

constexpr auto startTimeout = 10000ms;

// Anyone may own names and talk to anyone: the bus is the test's own.
std::string busConfiguration(const std::string& socketPath) {
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:path=)" +
           socketPath + R"(</listen><auth>EXTERNAL</auth>
<policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy>
</busconfig>
)";
}

// libdbus reads every bus address once per process, when the first bus is opened, and Qt may
// open the session bus before any test begins: the address is set before main, and the bus is
// started there when a test first asks for it.
struct PlannedBus {
    PlannedBus() { ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket().string()).c_str(), 1); }
    std::filesystem::path socket() const { return folder.path() / "system_bus_socket"; }

    testpeers::ScratchFolder folder;
};

PlannedBus& plannedBus() {
    static PlannedBus bus;
    return bus;
}

[[maybe_unused]] const bool addressSetBeforeMain = (plannedBus(), true);

}  // namespace

std::optional<std::string> SystemBusSession::unavailableReason() {
    if (auto reason = testpeers::NetworkNamespace::unavailableReason()) return reason;
    for (const char* program : {"dbus-daemon", "avahi-daemon", "avahi-publish-service", "setpriv"}) {
        if (!testpeers::findProgram(program)) return std::string(program) + " is not installed";
    }
    return std::nullopt;
}

SystemBusSession& SystemBusSession::shared() {
    static std::unique_ptr<SystemBusSession> session(new SystemBusSession());
    return *session;
}

SystemBusSession::SystemBusSession() {
    const auto socket = plannedBus().socket();
    const auto configuration = plannedBus().folder.path() / "bus.conf";
    std::ofstream(configuration) << busConfiguration(socket.string());
    // A test process that dies without its destructors leaves no bus behind: the kernel ends
    // it with the thread that started it, a test's main thread. setpriv execs the daemon.
    bus_ = std::make_unique<testpeers::PeerProcess>(testpeers::PeerProcess::Options{
        .arguments = {"setpriv", "--pdeathsig", "TERM", "--", "dbus-daemon", "--config-file=" + configuration.string(),
                      "--nofork", "--nopidfile"},
        .logFile = plannedBus().folder.path() / "dbus.log"});
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while (::access(socket.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline || !bus_->isRunning())
            throw std::runtime_error("the private system bus did not start: " + bus_->logText());
        ::usleep(20000);
    }
    address_ = "unix:path=" + socket.string();
}

SystemBusSession::~SystemBusSession() {
    if (bus_) bus_->stop();
}

}  // namespace platform::bonjour
