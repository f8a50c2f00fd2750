// The mapper against miniupnpd between two network namespaces (root only): it runs in a child
// process that joined the LAN namespace and reports what it saw as "key=value" lines in a file.
// NAT-PMP and UPnP each map the port and a stop takes it away at the gateway; a gateway that is
// gone gives no mapping and a stop in time; a stop as the round begins leaves the gateway
// unasked. A gateway that comes up after a failed round, or comes back after it went away at a
// renewal, gets the mapping by itself; a lease is renewed before it ends; a round that maps
// nothing says why and is tried again.

#include "MiniupnpdGateway.h"
#include "PortMapper.h"
#include "Readiness.h"
#include "ScratchFolder.h"
#include "WorkNotifications.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace platform::portmap {
namespace {

using namespace std::chrono_literals;
using testpeers::MiniupnpdGateway;

constexpr std::chrono::milliseconds patience = 60s;
const PortMapping reversePort{.localPort = 5970, .desiredExternalPort = 5970, .transportProtocol = TransportProtocol::tcp};
// Failed rounds tried again within a second, so that a test waits on the gateway, not the mapper.
const PortMapper::Timing quickRetries{.firstRetry = 100ms, .longestRetry = 1s};
// Long enough for a renewal round with a UPnP search (1.5 s) well inside its second half.
constexpr std::uint32_t shortLease = 8;
// miniupnpd counts leases in whole seconds and takes an ended one away within about one more.
constexpr std::chrono::seconds gatewaysExpiryLag{2};
constexpr const char* expiryLogLine = "because it has expired";
// A gateway with no public address declines every mapping, over NAT-PMP and UPnP alike.
const MiniupnpdGateway::Options withoutPublicAddress{.namesPublicAddress = false};
const MiniupnpdGateway::Options upnpWithoutPublicAddress{.natPmp = false, .namesPublicAddress = false};

std::string nameOf(MappingFailure failure) {
    switch (failure) {
    case MappingFailure::none:
        return "none";
    case MappingFailure::noGatewayAnswered:
        return "noGatewayAnswered";
    case MappingFailure::noDefaultRoute:
        return "noDefaultRoute";
    case MappingFailure::gatewayRefused:
        return "gatewayRefused";
    }
    return "unknown";
}

bool isMapped(const PortMapper& mapper) {
    const std::vector<PortMapping> mappings = mapper.portMappings();
    return !mappings.empty() && mappings.front().mappingStatus == PortMapping::Status::mapped;
}

// Round after round until one leaves the port mapped (or unmapped); false when none did in time.
bool waitForMapping(const PortMapper& mapper, WorkNotifications& seen, bool mapped = true) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (std::size_t rounds = seen.count(PortMapper::didFinishWorkNotification) + 1;; ++rounds) {
        if (isMapped(mapper) == mapped) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || !seen.waitFor(PortMapper::didFinishWorkNotification, rounds, left)) return false;
    }
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : ";") + line;
    return text;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

using Report = std::map<std::string, std::string>;

// The child's side: one line per fact.
class ReportWriter {
public:
    explicit ReportWriter(const std::filesystem::path& file) : stream_(file) {}
    template <typename T>
    void operator()(const std::string& key, const T& value) {
        stream_ << key << '=' << value << '\n' << std::flush;
    }

private:
    std::ofstream stream_;
};

class PortMapperGatewayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto reason = MiniupnpdGateway::unavailableReason()) GTEST_SKIP() << *reason;
    }

    void startGateway(bool natPmp) { startGateway(MiniupnpdGateway::Options{.natPmp = natPmp}); }
    void startGateway(const MiniupnpdGateway::Options& options) {
        gateway = std::make_unique<MiniupnpdGateway>(scratch.path(), options);
    }

    std::filesystem::path reportFile() const { return scratch.path() / "report"; }

    Report runInsideLan(const std::function<void(ReportWriter&)>& work) {
        return finishInsideLan(startInsideLan(work));
    }

    // runInsideLan in two halves, for a test that changes the gateway while the child works.
    pid_t startInsideLan(const std::function<void(ReportWriter&)>& work) {
        const std::filesystem::path file = reportFile();
        return gateway->lan().startInside([&work, file] {
            ReportWriter write(file);
            work(write);
            return 0;
        });
    }

    Report finishInsideLan(pid_t child) {
        EXPECT_EQ(gateway->lan().finishInside(child, std::chrono::minutes(3)), 0);
        Report report;
        std::ifstream lines(reportFile());
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos) report[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return report;
    }

    // A mapper on the gateway's default route, its notifications on the child's own centre.
    static PortMapper::Options optionsFor(WorkNotifications& seen) { return {.center = &seen.center()}; }

    testpeers::ScratchFolder scratch;
    std::unique_ptr<MiniupnpdGateway> gateway;
};

struct RouteCase {
    const char* name;
    bool natPmp;  // off: only UPnP answers
};

void PrintTo(const RouteCase& value, std::ostream* out) { *out << value.name; }

class PortMapperRouteTest : public PortMapperGatewayTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(PortMapperRouteTest, MappedPortIsListedAtTheGatewayUntilTheStopTakesItAway) {
    startGateway(GetParam().natPmp);

    const Report report = runInsideLan([&](ReportWriter& write) {
        WorkNotifications seen;
        PortMapper mapper(optionsFor(seen));
        mapper.addPortMapping(reversePort);
        mapper.start();
        write("finished", seen.waitFor(PortMapper::didFinishWorkNotification, 1, patience));
        const std::vector<PortMapping> mappings = mapper.portMappings();
        write("mappings", mappings.size());
        if (!mappings.empty()) {
            write("status", static_cast<int>(mappings[0].mappingStatus));
            write("externalPort", mappings[0].externalPort);
        }
        write("externalIPAddress", mapper.externalIPAddress());
        write("listed", joined(gateway->listedMappings()));
        write("stopped", mapper.stopBlocking());
        write("mappingsAfterStop", mapper.portMappings().size());
        write("listedAfterStop", joined(gateway->listedMappings()));
    });

    EXPECT_EQ(report.at("finished"), "1") << gateway->logText();
    EXPECT_EQ(report.at("mappings"), "1");
    EXPECT_EQ(report.at("status"), std::to_string(static_cast<int>(PortMapping::Status::mapped))) << gateway->logText();
    EXPECT_EQ(report.at("externalPort"), "5970");
    EXPECT_EQ(report.at("externalIPAddress"), MiniupnpdGateway::publicAddress);
    EXPECT_EQ(report.at("listed"), std::string("TCP 5970->") + MiniupnpdGateway::lanAddress + ":5970");
    EXPECT_EQ(report.at("stopped"), "1");
    EXPECT_EQ(report.at("mappingsAfterStop"), "0");
    EXPECT_EQ(report.at("listedAfterStop"), "") << gateway->logText();
}

// The mapper started while the gateway was away (as at a start before the network is up): the
// gateway is started from this side once the child has seen the first round fail, and the
// mapper, asked nothing more, maps the port on a later round.
TEST_P(PortMapperRouteTest, GatewayThatComesUpAfterAFailedRoundGetsTheMappingWithoutAnotherStart) {
    startGateway(GetParam().natPmp);
    gateway->stopGateway();

    const pid_t child = startInsideLan([&](ReportWriter& write) {
        WorkNotifications seen;
        PortMapper mapper({.center = &seen.center(), .timing = quickRetries});
        mapper.addPortMapping(reversePort);
        mapper.start();
        write("firstRound", seen.waitFor(PortMapper::didFinishWorkNotification, 1, patience));
        write("firstFailure", nameOf(mapper.lastFailure()));
        write("mapped", waitForMapping(mapper, seen));
        write("failureWhenMapped", nameOf(mapper.lastFailure()));
        write("externalIPAddress", mapper.externalIPAddress());
        write("listed", joined(gateway->listedMappings()));
        write("stopped", mapper.stopBlocking());
    });
    const bool firstRoundFailed = testpeers::waitForFileText(reportFile(), "firstFailure=", patience);
    if (firstRoundFailed) gateway->startGateway();
    const Report report = finishInsideLan(child);

    ASSERT_TRUE(firstRoundFailed) << "the first round did not end";
    EXPECT_EQ(report.at("firstRound"), "1");
    EXPECT_EQ(report.at("firstFailure"), "noGatewayAnswered");
    EXPECT_EQ(report.at("mapped"), "1") << gateway->logText();
    EXPECT_EQ(report.at("failureWhenMapped"), "none");
    EXPECT_EQ(report.at("externalIPAddress"), MiniupnpdGateway::publicAddress);
    EXPECT_EQ(report.at("listed"), std::string("TCP 5970->") + MiniupnpdGateway::lanAddress + ":5970");
    EXPECT_EQ(report.at("stopped"), "1");
    EXPECT_TRUE(gateway->listedMappings().empty()) << gateway->logText();
}

// The gateway goes away while the port is mapped and comes back: the renewal finds nothing and
// says so, and a later round maps the port again, with nobody asking.
TEST_P(PortMapperRouteTest, GatewayAwayAtRenewalGetsTheMappingBackWhenItReturns) {
    startGateway(GetParam().natPmp);

    const pid_t child = startInsideLan([&](ReportWriter& write) {
        WorkNotifications seen;
        const PortMapper::Timing shortLeaseQuickRetries{.requestedLifetime = shortLease,
                                                        .firstRetry = quickRetries.firstRetry,
                                                        .longestRetry = quickRetries.longestRetry};
        PortMapper mapper({.center = &seen.center(), .timing = shortLeaseQuickRetries});
        mapper.addPortMapping(reversePort);
        mapper.start();
        write("firstMapped", waitForMapping(mapper, seen));
        write("lost", waitForMapping(mapper, seen, false));
        write("failureWhenLost", nameOf(mapper.lastFailure()));
        write("mappedAgain", waitForMapping(mapper, seen));
        write("listed", joined(gateway->listedMappings()));
        write("stopped", mapper.stopBlocking());
    });
    const bool firstMapped = testpeers::waitForFileText(reportFile(), "firstMapped=", patience);
    if (firstMapped) gateway->stopGateway();
    const bool lost = firstMapped && testpeers::waitForFileText(reportFile(), "failureWhenLost=", patience);
    if (lost) gateway->startGateway();
    const Report report = finishInsideLan(child);

    ASSERT_TRUE(lost) << "the first round or the renewal did not end";
    EXPECT_EQ(report.at("firstMapped"), "1") << gateway->logText();
    EXPECT_EQ(report.at("lost"), "1");
    EXPECT_EQ(report.at("failureWhenLost"), "noGatewayAnswered");
    EXPECT_EQ(report.at("mappedAgain"), "1") << gateway->logText();
    EXPECT_EQ(report.at("listed"), std::string("TCP 5970->") + MiniupnpdGateway::lanAddress + ":5970");
    EXPECT_EQ(report.at("stopped"), "1");
}

// A short lease, held through rounds until more than one lease has passed since it was first
// granted: without renewals in time the gateway would have taken it away (and logged so) by then.
TEST_P(PortMapperRouteTest, LeaseIsRenewedBeforeItEnds) {
    startGateway(GetParam().natPmp);

    const Report report = runInsideLan([&](ReportWriter& write) {
        WorkNotifications seen;
        PortMapper mapper({.center = &seen.center(), .timing = {.requestedLifetime = shortLease}});
        mapper.addPortMapping(reversePort);
        mapper.start();
        if (!seen.waitFor(PortMapper::didFinishWorkNotification, 1, patience)) return;
        const auto granted = seen.arrivals(PortMapper::didFinishWorkNotification).front();
        const auto leaseOver = granted + std::chrono::seconds(shortLease) + gatewaysExpiryLag;
        std::size_t rounds = 1;
        bool heldEveryRound = true;
        while (heldEveryRound && seen.arrivals(PortMapper::didFinishWorkNotification).back() < leaseOver) {
            heldEveryRound = isMapped(mapper) && gateway->listedMappings().size() == 1;
            if (!seen.waitFor(PortMapper::didFinishWorkNotification, ++rounds, patience)) break;
        }
        write("heldEveryRound", heldEveryRound && isMapped(mapper));
        write("heldPastTheFirstLease", seen.arrivals(PortMapper::didFinishWorkNotification).back() >= leaseOver);
        write("listed", joined(gateway->listedMappings()));
        write("stopped", mapper.stopBlocking());
    });

    EXPECT_EQ(report.at("heldEveryRound"), "1") << gateway->logText();
    EXPECT_EQ(report.at("heldPastTheFirstLease"), "1") << gateway->logText();
    EXPECT_EQ(report.at("listed"), std::string("TCP 5970->") + MiniupnpdGateway::lanAddress + ":5970");
    EXPECT_EQ(occurrences(gateway->logText(), expiryLogLine), 0U) << gateway->logText();
    EXPECT_EQ(report.at("stopped"), "1");
}

INSTANTIATE_TEST_SUITE_P(Routes, PortMapperRouteTest,
                         ::testing::Values(RouteCase{"NatPmp", true}, RouteCase{"UpnpWithoutNatPmp", false}),
                         [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST_F(PortMapperGatewayTest, GatewayThatIsGoneGivesNoMappingAndTheStopEndsInTime) {
    startGateway(true);
    gateway->stopGateway();

    const Report report = runInsideLan([&](ReportWriter& write) {
        WorkNotifications seen;
        PortMapper mapper(optionsFor(seen));
        mapper.addPortMapping(reversePort);
        mapper.start();
        write("finished", seen.waitFor(PortMapper::didFinishWorkNotification, 1, patience));
        write("status", static_cast<int>(mapper.portMappings().at(0).mappingStatus));
        write("externalIPAddress", mapper.externalIPAddress());
        write("stopped", mapper.stopBlocking());
    });

    EXPECT_EQ(report.at("finished"), "1");
    EXPECT_EQ(report.at("status"), std::to_string(static_cast<int>(PortMapping::Status::unmapped)));
    EXPECT_EQ(report.at("externalIPAddress"), "");
    EXPECT_EQ(report.at("stopped"), "1");
}

struct FailureCase {
    const char* name;
    MiniupnpdGateway::Options gateway;
    bool gatewayRunning;
    bool defaultRoute;
    bool upnpSearch;  // off: NAT-PMP alone decides
    const char* failure;
};

void PrintTo(const FailureCase& value, std::ostream* out) { *out << value.name; }

class PortMapperFailureTest : public PortMapperGatewayTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PortMapperFailureTest, RoundThatMapsNothingSaysWhyAndIsTriedAgain) {
    startGateway(GetParam().gateway);
    if (!GetParam().gatewayRunning) gateway->stopGateway();
    if (!GetParam().defaultRoute) {
        ASSERT_EQ(gateway->lan().run({"ip", "route", "del", "default"}).exitStatus, 0);
    }

    const Report report = runInsideLan([&](ReportWriter& write) {
        WorkNotifications seen;
        PortMapper mapper({.upnp = GetParam().upnpSearch, .center = &seen.center(), .timing = quickRetries});
        mapper.addPortMapping(reversePort);
        mapper.start();
        write("triedAgain", seen.waitFor(PortMapper::didFinishWorkNotification, 2, patience));
        write("failure", nameOf(mapper.lastFailure()));
        write("externalIPAddress", mapper.externalIPAddress());
        write("stopped", mapper.stopBlocking());
    });

    EXPECT_EQ(report.at("triedAgain"), "1");
    EXPECT_EQ(report.at("failure"), GetParam().failure) << gateway->logText();
    EXPECT_EQ(report.at("stopped"), "1");
    if (GetParam().gatewayRunning) {
        EXPECT_TRUE(gateway->listedMappings().empty()) << gateway->logText();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, PortMapperFailureTest,
    ::testing::Values(FailureCase{"GatewayStopped", {}, false, true, true, "noGatewayAnswered"},
                      FailureCase{"NatPmpRefuses", withoutPublicAddress, true, true, false, "gatewayRefused"},
                      FailureCase{"UpnpRefuses", upnpWithoutPublicAddress, true, true, true, "gatewayRefused"},
                      FailureCase{"NoDefaultRoute", {}, true, false, true, "noDefaultRoute"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The stop comes from inside the did-start-work notification, which the worker posts (no
// hand-over) before its first request.
TEST_F(PortMapperGatewayTest, StopAsTheRoundBeginsSendsNoRequestAndPostsNoEnd) {
    startGateway(true);

    const Report report = runInsideLan([&](ReportWriter& write) {
        WorkNotifications seen;
        PortMapper mapper(optionsFor(seen));
        seen.setOnStart([&mapper] { mapper.stop(); });
        mapper.addPortMapping(reversePort);
        mapper.start();
        write("started", seen.waitFor(PortMapper::didStartWorkNotification, 1, patience));
        write("idle", mapper.waitUntilIdle(std::chrono::steady_clock::now() + patience));
        write("finishes", seen.count(PortMapper::didFinishWorkNotification));
        write("mappings", mapper.portMappings().size());
    });

    EXPECT_EQ(report.at("started"), "1");
    EXPECT_EQ(report.at("idle"), "1");
    EXPECT_EQ(report.at("finishes"), "0");
    EXPECT_EQ(report.at("mappings"), "0");
    EXPECT_EQ(occurrences(gateway->logText(), "NAT-PMP request received"), 0U) << gateway->logText();
    EXPECT_TRUE(gateway->listedMappings().empty());
}

}  // namespace
}  // namespace platform::portmap
