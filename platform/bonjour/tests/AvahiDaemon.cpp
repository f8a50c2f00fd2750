/*
 * Sets up and runs an avahi-daemon inside this object's own network namespace. The constructor
 * makes sure the shared private system bus is up, turns multicast on for lo, optionally builds a
 * veth pair whose v0 end gets an address, and writes avahi.conf into the scratch folder. It then
 * calls start() unless Options::startNow is false. start() launches the daemon through setpriv and
 * ip netns exec and blocks until the daemon's log reports startup. stop(), isRunning() and
 * logText() all act on daemon_, which stays null until the first start().
 */
#include "AvahiDaemon.h"

#include "Readiness.h"
#include "SystemBusSession.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace platform::bonjour {

namespace {

using namespace std::chrono_literals;

// How long start() waits for the startup line before it throws with the daemon's log.
constexpr auto startTimeout = 20000ms;
// Both ends of the veth pair live in the namespace: v0 gets the address and is listed in
// allow-interfaces, while v1 is only brought up so that the link can come up.
constexpr const char* secondInterface = "v0";
constexpr const char* secondInterfacePeer = "v1";

// A non-zero exit throws with the command joined by spaces, e.g. "ip link set lo multicast on
// failed: " followed by the command's output.
void mustRun(const testpeers::NetworkNamespace& space, const std::vector<std::string>& arguments) {
    const auto result = space.run(arguments);
    if (result.exitStatus != 0) {
        std::string line;
        for (const auto& argument : arguments) line += argument + " ";
        throw std::runtime_error(line + "failed: " + result.output);
    }
}

}  // namespace

AvahiDaemon::AvahiDaemon(Options options) {
    // The bus is created on first use, so calling it here has it running before any start() of the
    // daemon that talks to it.
    SystemBusSession::shared();
    // mDNS works only on interfaces flagged for multicast, and lo in a fresh namespace lacks that
    // flag.
    mustRun(namespace_, {"ip", "link", "set", "lo", "multicast", "on"});
    if (options.secondInterface) {
        mustRun(namespace_, {"ip", "link", "add", secondInterface, "type", "veth", "peer", "name", secondInterfacePeer});
        mustRun(namespace_, {"ip", "link", "set", secondInterfacePeer, "up"});
        mustRun(namespace_, {"ip", "addr", "add", std::string(secondInterfaceAddress) + "/24", "dev", secondInterface});
        setSecondInterfaceUp(true);
    }
    // Written before start(), which passes this file's path to the daemon.
    writeConfiguration(options.secondInterface);
    if (options.startNow) start();
}

AvahiDaemon::~AvahiDaemon() { stop(); }

// With the second interface the line reads "allow-interfaces=lo,v0", and without it
// "allow-interfaces=lo". IPv6 and wide-area are off, and no hinfo or workstation records are
// published.
void AvahiDaemon::writeConfiguration(bool withSecondInterface) const {
    std::ofstream(scratch_.path() / "avahi.conf")
        << "[server]\nhost-name=" << hostName << "\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo"
        << (withSecondInterface ? std::string(",") + secondInterface : std::string())
        << "\n[wide-area]\nenable-wide-area=no\n[publish]\npublish-hinfo=no\npublish-workstation=no\n";
}

void AvahiDaemon::start() {
    // A running daemon makes start() a no-op. Otherwise a new PeerProcess replaces any stopped
    // one.
    if (daemon_ && daemon_->isRunning()) return;
    // Each start gets a fresh log: avahi-1.log first, then avahi-2.log after a restart. This way
    // the wait below cannot match the startup line of an earlier run.
    const auto log = scratch_.path() / ("avahi-" + std::to_string(++starts_) + ".log");
    // A private /run inside (ip netns exec gives the daemon a mount namespace of its own) keeps
    // its pid file and socket off the host. sh and ip exec, so the PID is the daemon's own; it
    // ends with the thread that started it if the test dies without its destructors.
    daemon_ = std::make_unique<testpeers::PeerProcess>(testpeers::PeerProcess::Options{
        .arguments = {"setpriv", "--pdeathsig", "TERM", "--", "ip", "netns", "exec", namespace_.name(), "sh", "-c",
                      "mount -t tmpfs tmpfs /run && exec avahi-daemon -f \"$0\" --no-drop-root --no-chroot --no-rlimits",
                      (scratch_.path() / "avahi.conf").string()},
        .logFile = log});
    // Blocks the caller for up to startTimeout, polling the log for the line avahi prints once it
    // is ready.
    if (!testpeers::waitForFileText(log, "Server startup complete", startTimeout))
        throw std::runtime_error("avahi-daemon did not start: " + daemon_->logText());
}

// Safe to call when start() never ran, since daemon_ is then null. The destructor relies on this.
void AvahiDaemon::stop() {
    if (daemon_) daemon_->stop();
}

bool AvahiDaemon::isRunning() { return daemon_ && daemon_->isRunning(); }

void AvahiDaemon::setSecondInterfaceUp(bool up) {
    mustRun(namespace_, {"ip", "link", "set", secondInterface, up ? "up" : "down"});
}

// Empty until the first start().
std::string AvahiDaemon::logText() const { return daemon_ ? daemon_->logText() : std::string(); }

}  // namespace platform::bonjour
