// The browser over a scripted daemon: instances counted per service, resolutions asked of every
// instance known and merged, failures, give-ups, and stopping.

#include "ScriptedDiscoveryBackend.h"
#include "ServiceBrowser.h"

#include <QCoreApplication>
#include <QThread>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace platform::bonjour {
namespace {

using namespace std::chrono_literals;

constexpr const char* rfb = "_rfb._tcp";
// Long enough that no resolution in the order cases gives up. There, only answers, failures and
// withdrawals end a resolution.
constexpr auto generousTimeout = std::chrono::milliseconds(std::chrono::minutes(10));

// instance("A", 2) is service A of _rfb._tcp in "local", seen on interface index 2 over IPv4.
ServiceInstance instance(const std::string& name, int interfaceIndex, IpProtocol protocol = IpProtocol::IPv4) {
    return {{name, rfb, "local"}, interfaceIndex, protocol};
}

// The four zeroed bytes are filled by inet_pton in network order. The port defaults to 5900 and
// the interface name is left empty.
ResolvedAddress ipv4(const char* text, std::uint16_t port = 5900) {
    ResolvedAddress address{AF_INET, std::vector<std::uint8_t>(4), port, {}};
    inet_pton(AF_INET, text, address.bytes.data());
    return address;
}

// The interface name is set only for scoped addresses such as link-local fe80::1 on "eth0".
ResolvedAddress ipv6(const char* text, std::uint16_t port = 5900, std::string interfaceName = {}) {
    ResolvedAddress address{AF_INET6, std::vector<std::uint8_t>(16), port, std::move(interfaceName)};
    inet_pton(AF_INET6, text, address.bytes.data());
    return address;
}

std::string describe(const ResolvedAddress& address) {
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(address.family, address.bytes.data(), text, sizeof text);
    std::string described = text;
    if (!address.interfaceName.empty()) described += "%" + address.interfaceName;
    return described + ":" + std::to_string(address.port);
}

// What the delegate heard, one line per call.
class RecordingDelegate : public ServiceBrowser::Delegate {
public:
    void serviceFound(ServiceBrowser&, const ServiceName& service) override { heard.push_back("found " + service.name); }
    void serviceRemoved(ServiceBrowser&, const ServiceName& service) override { heard.push_back("removed " + service.name); }
    void serviceResolved(ServiceBrowser&, const ServiceName& service, const ResolvedService& resolved) override {
        std::string line = "resolved " + service.name + " on " + resolved.hostName + ":";
        for (const ResolvedAddress& address : resolved.addresses) line += " " + describe(address);
        for (const auto& [key, value] : resolved.txt) line += " " + key + "=" + value;
        heard.push_back(line);
    }

    std::vector<std::string> heard;
};

// ---- orders of events -------------------------------------------------------------------------

struct Announce { ServiceInstance instance; };
struct Withdraw { ServiceInstance instance; };
// Names a service, not an instance: which instances get asked is up to the browser.
struct Resolve { std::string service; };
struct Answer { ServiceInstance instance; ResolvedService resolved; };
struct Fail { ServiceInstance instance; };
using Step = std::variant<Announce, Withdraw, Resolve, Answer, Fail>;

// One scenario: the steps to run in order and every line the delegate is expected to hear.
struct OrderCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> heard;
};

// Lets gtest print a failing case by its name instead of by its bytes.
void PrintTo(const OrderCase& value, std::ostream* out) { *out << value.name; }

class ServiceBrowserOrderTest : public testing::TestWithParam<OrderCase> {
protected:
    // Exactly one if constexpr branch is compiled for each alternative of Step, so each step
    // performs a single action.
    void run(const Step& step) {
        std::visit(
            [this](const auto& action) {
                using Action = std::decay_t<decltype(action)>;
                if constexpr (std::is_same_v<Action, Announce>) backend.announce(action.instance);
                if constexpr (std::is_same_v<Action, Withdraw>) backend.withdraw(action.instance);
                if constexpr (std::is_same_v<Action, Resolve>) browser.resolve({action.service, rfb, "local"}, generousTimeout);
                if constexpr (std::is_same_v<Action, Answer>) backend.answer(action.instance, action.resolved);
                if constexpr (std::is_same_v<Action, Fail>) backend.fail(action.instance);
            },
            step);
    }

    ScriptedDiscoveryBackend backend;
    RecordingDelegate delegate;
    // Declared after backend and delegate, so it is built after them and destroyed before them.
    // Its requests therefore end while the backend still exists.
    ServiceBrowser browser{backend, delegate};
};

TEST_P(ServiceBrowserOrderTest, TellsTheDelegateWhatTheInstancesAddUpTo) {
    // Given with a trailing dot. The next assertion expects the browse to be of "_rfb._tcp"
    // without it.
    browser.searchForServices("_rfb._tcp.");
    ASSERT_EQ(backend.browsedTypes(), std::vector<std::string>{rfb});
    for (const Step& step : GetParam().steps) run(step);
    EXPECT_EQ(delegate.heard, GetParam().heard);
}

// loA and ethA are service A on interfaces 1 and 2, and eth6A is A on interface 2 over IPv6, a
// third instance. loB is a different service.
const ServiceInstance loA = instance("A", 1);
const ServiceInstance ethA = instance("A", 2);
const ServiceInstance eth6A = instance("A", 2, IpProtocol::IPv6);
const ServiceInstance loB = instance("B", 1);

INSTANTIATE_TEST_SUITE_P(
    Orders, ServiceBrowserOrderTest,
    testing::Values(
        OrderCase{"FoundWithTheFirstInstanceRemovedWithTheLast",
                  {Announce{loA}, Announce{ethA}, Announce{eth6A}, Withdraw{ethA}, Withdraw{loA}, Withdraw{eth6A}},
                  {"found A", "removed A"}},
        OrderCase{"ServicesCountedApart",
                  {Announce{loA}, Announce{loB}, Withdraw{loA}, Announce{loA}},
                  {"found A", "found B", "removed A", "found A"}},
        OrderCase{"AnInstanceNeverHeardIsNotRemoved", {Announce{loA}, Withdraw{ethA}, Withdraw{loB}}, {"found A"}},
        OrderCase{"ResolvedOnceEveryInstanceHasAnsweredIPv4First",
                  {Announce{eth6A}, Announce{loA}, Resolve{"A"},
                   Answer{eth6A, {"peers.local", {ipv6("fe80::1", 5900, "eth0")}, {{"k", "6"}}}},
                   Answer{loA, {"other.local", {ipv4("127.0.0.1")}, {{"k", "4"}}}}},
                  {"found A", "resolved A on peers.local: 127.0.0.1:5900 fe80::1%eth0:5900 k=6"}},
        OrderCase{"AnAddressAnsweredTwiceIsListedOnce",
                  {Announce{loA}, Announce{ethA}, Resolve{"A"}, Answer{loA, {"peers.local", {ipv4("10.0.0.5")}, {}}},
                   Answer{ethA, {"peers.local", {ipv4("10.0.0.5")}, {}}}},
                  {"found A", "resolved A on peers.local: 10.0.0.5:5900"}},
        OrderCase{"AFailedInstanceLeavesTheOthersAnswers",
                  {Announce{loA}, Announce{ethA}, Resolve{"A"}, Fail{ethA}, Answer{loA, {"peers.local", {ipv4("127.0.0.1")}, {}}}},
                  {"found A", "resolved A on peers.local: 127.0.0.1:5900"}},
        OrderCase{"EveryInstanceFailedGivesNoResolution",
                  {Announce{loA}, Announce{ethA}, Resolve{"A"}, Fail{loA}, Fail{ethA}},
                  {"found A"}},
        OrderCase{"AnInstanceThatWentAwayIsNotWaitedFor",
                  {Announce{loA}, Announce{ethA}, Resolve{"A"}, Answer{loA, {"peers.local", {ipv4("127.0.0.1")}, {}}},
                   Withdraw{ethA}},
                  {"found A", "resolved A on peers.local: 127.0.0.1:5900"}},
        OrderCase{"AnInstanceHeardDuringTheResolutionIsAskedToo",
                  {Announce{loA}, Resolve{"A"}, Announce{ethA}, Answer{loA, {"peers.local", {ipv4("127.0.0.1")}, {}}},
                   Answer{ethA, {"late.local", {ipv4("10.0.0.9")}, {}}}},
                  {"found A", "resolved A on peers.local: 127.0.0.1:5900 10.0.0.9:5900"}},
        OrderCase{"AnInstanceThatCameBackDuringTheResolutionIsNotAskedTwice",
                  {Announce{loA}, Announce{ethA}, Resolve{"A"}, Answer{ethA, {"peers.local", {ipv4("10.0.0.9")}, {}}},
                   Withdraw{ethA}, Announce{ethA}, Answer{loA, {"peers.local", {ipv4("127.0.0.1")}, {}}}},
                  {"found A", "resolved A on peers.local: 10.0.0.9:5900 127.0.0.1:5900"}},
        OrderCase{"AServiceRemovedWhileResolvingIsNotResolved",
                  {Announce{loA}, Resolve{"A"}, Withdraw{loA}, Answer{loA, {"peers.local", {ipv4("127.0.0.1")}, {}}}},
                  {"found A", "removed A"}},
        OrderCase{"AnUnknownServiceIsNotResolved", {Resolve{"A"}, Announce{loA}, Answer{loA, {"peers.local", {}, {}}}}, {"found A"}},
        OrderCase{"ResolvingAgainAfterwardsAsksAgain",
                  {Announce{loA}, Resolve{"A"}, Answer{loA, {"one.local", {ipv4("127.0.0.1")}, {}}}, Resolve{"A"},
                   Answer{loA, {"two.local", {ipv4("127.0.0.2")}, {}}}},
                  {"found A", "resolved A on one.local: 127.0.0.1:5900", "resolved A on two.local: 127.0.0.2:5900"}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// ---- resolutions over time and stopping ---------------------------------------------------------

class ServiceBrowserTest : public testing::Test {
protected:
    // Polls the condition, running the Qt event loop for up to 20 ms and then sleeping 5 ms each
    // round. It returns false once 60 seconds pass. The give-ups tested below only take effect
    // while events are processed here.
    bool processEventsUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }

    ScriptedDiscoveryBackend backend;
    RecordingDelegate delegate;
    ServiceBrowser browser{backend, delegate};
};

TEST_F(ServiceBrowserTest, AResolutionGivenUpReportsWhatHasAnsweredByThen) {
    browser.searchForServices(rfb);
    backend.announce(loA);
    backend.announce(ethA);
    // A 50 ms limit, so the browser gives up while ethA is still unanswered.
    browser.resolve(loA.service, 50ms);
    backend.answer(loA, {"peers.local", {ipv4("127.0.0.1")}, {}});
    // Nothing is reported right after loA's answer, because ethA has not answered yet.
    ASSERT_EQ(delegate.heard, std::vector<std::string>{"found A"});

    ASSERT_TRUE(processEventsUntil([&] { return delegate.heard.size() == 2; }));
    EXPECT_EQ(delegate.heard.back(), "resolved A on peers.local: 127.0.0.1:5900");
    // Giving up also ended the resolution still open for ethA.
    EXPECT_EQ(backend.openResolutions(ethA), 0U);
}

TEST_F(ServiceBrowserTest, AResolutionGivenUpWithNoAnswerReportsNothingAndCanBeAskedAgain) {
    browser.searchForServices(rfb);
    backend.announce(loA);
    browser.resolve(loA.service, 50ms);

    // Waits until giving up has closed the only resolution.
    ASSERT_TRUE(processEventsUntil([&] { return backend.openResolutions(loA) == 0; }));
    EXPECT_EQ(delegate.heard, std::vector<std::string>{"found A"});
    browser.resolve(loA.service, generousTimeout);
    // A fresh resolve() opens one new request, so the earlier give-up left nothing blocking it.
    EXPECT_EQ(backend.openResolutions(loA), 1U);
}

TEST_F(ServiceBrowserTest, StopForgetsEveryServiceSilentlyAndASearchFindsThemAgain) {
    browser.searchForServices(rfb);
    browser.searchForServices("_rfb._tcp.");  // the same search: still one browse
    backend.announce(loA);
    backend.announce(ethA);
    browser.resolve(loA.service, generousTimeout);

    // Ends the browse and every open resolution without serviceRemoved, as the following checks
    // show.
    browser.stop();
    EXPECT_FALSE(browser.isSearching());
    EXPECT_TRUE(backend.browsedTypes().empty());
    EXPECT_EQ(backend.openResolutions(loA) + backend.openResolutions(ethA), 0U);
    // With no browse left, this announcement reaches nobody.
    backend.announce(loA);
    EXPECT_EQ(delegate.heard, std::vector<std::string>{"found A"});

    browser.searchForServices(rfb);
    // The counts restarted at stop, so ethA alone produces a second "found A".
    backend.announce(ethA);
    backend.withdraw(loA);  // forgotten by the stop: not counted any more
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"found A", "found A"}));
}

}  // namespace
}  // namespace platform::bonjour
