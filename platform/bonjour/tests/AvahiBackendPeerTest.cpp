// The Avahi client against a real avahi-daemon in a network namespace of the test's own, on a
// private system bus: services published with avahi-publish-service are found, resolved and
// removed; each interface is an instance of its own; a daemon that is not there yet, or that
// restarts, is waited for.

#include "AvahiBackend.h"
#include "AvahiDaemon.h"
#include "AvahiPublication.h"
#include "LogCapture.h"
#include "ServiceBrowser.h"
#include "SystemBusSession.h"

#include <QCoreApplication>
#include <QThread>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform::bonjour {
namespace {

using namespace std::chrono_literals;

constexpr const char* serviceName = "Peers Screen";
constexpr std::uint16_t port = 5907;
// Longer than processEventsUntil's 60-second deadline, so no resolution gives up during a test; a
// slow answer shows as the deadline failing.
constexpr auto resolveTimeout = std::chrono::milliseconds(100s);

// Runs the event loop in slices of at most 20 ms with 5 ms pauses until the condition holds,
// giving false after 60 seconds; backend callbacks arrive only while events are processed here.
bool processEventsUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

std::string textOf(const ResolvedAddress& address) {
    // Sized for the longer IPv6 text form, so either family fits.
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(address.family, address.bytes.data(), text, sizeof text);
    return text;
}

// Resolves every service it finds and keeps what it heard.
class Recorder : public ServiceBrowser::Delegate {
public:
    void serviceFound(ServiceBrowser& browser, const ServiceName& service) override {
        ++found;
        // Resolving from inside serviceFound works because the browser inserts the instance before
        // telling the delegate.
        browser.resolve(service, resolveTimeout);
        lastFound = service;
    }
    void serviceRemoved(ServiceBrowser&, const ServiceName&) override { ++removed; }
    void serviceResolved(ServiceBrowser&, const ServiceName&, const ResolvedService& service) override {
        resolved.push_back(service);
    }

    int found = 0;
    int removed = 0;
    std::optional<ServiceName> lastFound;
    std::vector<ResolvedService> resolved;
};

// Hears the daemon's instances as they come, below the browser's counting.
class InstanceListener : public DiscoveryBackend::BrowseListener {
public:
    void instanceFound(const ServiceInstance& instance) override { present.insert(instance); }
    void instanceRemoved(const ServiceInstance& instance) override { present.erase(instance); }
    std::set<ServiceInstance> present;
};

class AvahiBackendPeerTest : public testing::Test {
protected:
    void SetUp() override {
        // Members are built before SetUp, so the backend exists even in a skipped test; each test
        // makes its own daemon.
        if (auto reason = SystemBusSession::unavailableReason()) GTEST_SKIP() << *reason;
    }

    // Declared first, gone last: the daemon outlives the client, which outlives its browser.
    std::unique_ptr<AvahiDaemon> daemon;
    AvahiBackend backend;
    Recorder recorder;
    ServiceBrowser browser{backend, recorder};
};

TEST_F(AvahiBackendPeerTest, APublishedServiceIsFoundResolvedAndRemovedWithItsPublisher) {
    daemon = std::make_unique<AvahiDaemon>();
    // "empty=" is expected back as a key with an empty value.
    AvahiPublication publication(serviceName, "_rfb._tcp", port, {"programname=panelcast", "empty="});

    // The final dot is dropped by the browser before it reaches the backend.
    browser.searchForServices("_rfb._tcp.");

    ASSERT_TRUE(processEventsUntil([&] { return !recorder.resolved.empty(); })) << daemon->logText();
    EXPECT_EQ(recorder.found, 1);
    EXPECT_EQ(*recorder.lastFound, (ServiceName{serviceName, "_rfb._tcp", "local"}));
    const ResolvedService& service = recorder.resolved.front();
    EXPECT_EQ(service.hostName, std::string(AvahiDaemon::hostName) + ".local");
    ASSERT_EQ(service.addresses.size(), 1U);
    // One IPv4 address on one interface, and since it is not link-local IPv6 it carries no
    // interface name.
    EXPECT_EQ(textOf(service.addresses[0]), "127.0.0.1");
    EXPECT_EQ(service.addresses[0].port, port);
    EXPECT_TRUE(service.addresses[0].interfaceName.empty());
    EXPECT_EQ(service.txt, (TxtRecord{{"programname", "panelcast"}, {"empty", ""}}));

    publication.stop();
    // Withdrawing the publication removes the service's only instance, and so the service.
    EXPECT_TRUE(processEventsUntil([&] { return recorder.removed == 1; }));
}

TEST_F(AvahiBackendPeerTest, EachInterfaceIsAnInstanceAndTheServiceGoesWithTheLast) {
    daemon = std::make_unique<AvahiDaemon>(AvahiDaemon::Options{.secondInterface = true});
    AvahiPublication publication(serviceName, "_rfb._tcp", port);
    InstanceListener instances;
    // A second browse straight on the backend sees each instance, while the browser counts them as
    // one service.
    const auto rawBrowse = backend.browse("_rfb._tcp", instances);

    browser.searchForServices("_rfb._tcp");
    ASSERT_TRUE(processEventsUntil([&] { return instances.present.size() == 2 && !recorder.resolved.empty(); }))
        << daemon->logText();
    EXPECT_EQ(recorder.found, 1);
    std::set<std::string> addresses;
    for (const ResolvedAddress& address : recorder.resolved.front().addresses) addresses.insert(textOf(address));
    // Compared as a set: the union holds one address from each interface's instance, in arrival
    // order.
    EXPECT_EQ(addresses, (std::set<std::string>{"127.0.0.1", AvahiDaemon::secondInterfaceAddress}));

    // Only that interface's instance goes; the service stays found until the last one.
    daemon->setSecondInterfaceUp(false);
    ASSERT_TRUE(processEventsUntil([&] { return instances.present.size() == 1; }));
    publication.stop();
    // Waits for the browser too, so a stray second removal would be counted before the check
    // below.
    ASSERT_TRUE(processEventsUntil([&] { return instances.present.empty() && recorder.removed > 0; }));
    // The daemon's messages come in order: the interface's instance went before the last one.
    EXPECT_EQ(recorder.removed, 1);
    EXPECT_EQ(recorder.found, 1);
}

TEST_F(AvahiBackendPeerTest, WithNoDaemonItWaitsWithOneLogLineAndFindsServicesOnceOneComes) {
    // The backend starts with no daemon to reach and has to wait.
    daemon = std::make_unique<AvahiDaemon>(AvahiDaemon::Options{.startNow = false});
    const LogCapture log;

    browser.searchForServices("_rfb._tcp.");
    ASSERT_TRUE(processEventsUntil([&] { return log.containsText("waiting for the Avahi daemon"); }));
    EXPECT_FALSE(backend.isDaemonRunning());

    daemon->start();
    AvahiPublication publication(serviceName, "_rfb._tcp", port);
    ASSERT_TRUE(processEventsUntil([&] { return !recorder.resolved.empty(); })) << daemon->logText();
    EXPECT_TRUE(backend.isDaemonRunning());
    const auto lines = log.lines();
    // Exactly one line mentioning Avahi over the whole wait and connection: the waiting is logged
    // once.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("Avahi") != std::string::npos; }),
              1)
        << testing::PrintToString(lines);
}

TEST_F(AvahiBackendPeerTest, ADaemonThatRestartsBringsTheBrowsesBack) {
    daemon = std::make_unique<AvahiDaemon>();
    auto publication = std::make_unique<AvahiPublication>(serviceName, "_rfb._tcp", port);
    browser.searchForServices("_rfb._tcp.");
    ASSERT_TRUE(processEventsUntil([&] { return !recorder.resolved.empty(); })) << daemon->logText();

    // What the daemon told of goes with it, although the publisher has not withdrawn it.
    daemon->stop();
    // The service is removed although its publisher still holds it, and the backend reports the
    // daemon gone.
    ASSERT_TRUE(processEventsUntil([&] { return recorder.removed == 1 && !backend.isDaemonRunning(); }));

    publication.reset();
    daemon->start();
    // A new publication against the restarted daemon, which the restarted browse must find.
    publication = std::make_unique<AvahiPublication>(serviceName, "_rfb._tcp", port);
    EXPECT_TRUE(processEventsUntil([&] { return recorder.resolved.size() == 2; })) << daemon->logText();
    // Found once for each time the daemon was running.
    EXPECT_EQ(recorder.found, 2);
}

}  // namespace
}  // namespace platform::bonjour
