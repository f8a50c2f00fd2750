// The mapper against miniupnpd between two network namespaces (root only): it runs in a child
// process that joined the LAN namespace and reports what it saw as "key=value" lines in a file.
// NAT-PMP and UPnP each map the port and a stop takes it away at the gateway; a gateway that is
// gone gives no mapping and a stop in time; a stop as the round begins leaves the gateway
// unasked.

#include "MiniupnpdGateway.h"
#include "PortMapper.h"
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

    void startGateway(bool natPmp) {
        gateway = std::make_unique<MiniupnpdGateway>(scratch.path(), MiniupnpdGateway::Options{.natPmp = natPmp});
    }

    Report runInsideLan(const std::function<void(ReportWriter&)>& work) {
        const std::filesystem::path file = scratch.path() / "report";
        const int status = gateway->lan().runInside(
            [&] {
                ReportWriter write(file);
                work(write);
                return 0;
            },
            std::chrono::minutes(3));
        EXPECT_EQ(status, 0);
        Report report;
        std::ifstream lines(file);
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
