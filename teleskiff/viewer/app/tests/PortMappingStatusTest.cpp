// The reverse-connection status line with a real gateway: miniupnpd between two network
// namespaces, and the probe program (the application controller as the program has it) inside
// the LAN one. NAT-PMP and UPnP each give the public address with the mapped port, and quitting
// takes the mapping away; without a mapping the line says why; a gateway that comes up after
// the program gets the mapping made without the user's help. Root only.

#include "CommandResult.h"
#include "MiniupnpdGateway.h"
#include "PeerProcess.h"
#include "Readiness.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// Where the build put the probe (defined in a source the build makes).
extern const char* const teleskiffPortMappingStatusProbe;

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using platform::testpeers::MiniupnpdGateway;

constexpr int reversePort = 5975;
const std::string publicMapping = "vnc://11.0.0.1:" + std::to_string(reversePort);
// A gateway with no public address declines every mapping, over NAT-PMP and UPnP alike.
const MiniupnpdGateway::Options withoutPublicAddress{.namesPublicAddress = false};
const MiniupnpdGateway::Options upnpWithoutPublicAddress{.natPmp = false, .namesPublicAddress = false};

struct ProbeCase {
    const char* name;
    MiniupnpdGateway::Options gateway;
    bool gatewayRunning;
    bool defaultRoute;
    std::string line;
};

void PrintTo(const ProbeCase& value, std::ostream* out) { *out << value.name; }

std::map<std::string, std::string> keyValueLines(const std::string& output) {
    std::map<std::string, std::string> lines;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) lines[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return lines;
}

class PortMappingStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto reason = MiniupnpdGateway::unavailableReason()) GTEST_SKIP() << *reason;
    }

    std::vector<std::string> probeCommand(const std::vector<std::string>& more = {}) const {
        std::vector<std::string> command{"env", "QT_QPA_PLATFORM=offscreen", teleskiffPortMappingStatusProbe,
                                         std::to_string(reversePort)};
        command.insert(command.end(), more.begin(), more.end());
        return command;
    }

    // The probe's "key=value" lines, once it has ended.
    std::map<std::string, std::string> probe(MiniupnpdGateway& gateway) const {
        const platform::testpeers::CommandResult result = gateway.lan().run(probeCommand(), std::chrono::minutes(3));
        std::map<std::string, std::string> lines = keyValueLines(result.output);
        lines["exit"] = std::to_string(result.exitStatus);
        lines["output"] = result.output;
        return lines;
    }

    platform::testpeers::ScratchFolder scratch;
};

class PortMappingStatusLineTest : public PortMappingStatusTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(PortMappingStatusLineTest, StatusLineTellsThePublicMappingOrWhyThereIsNoneAndQuittingTakesItAway) {
    MiniupnpdGateway gateway(scratch.path(), GetParam().gateway);
    if (!GetParam().gatewayRunning) gateway.stopGateway();
    if (!GetParam().defaultRoute) {
        ASSERT_EQ(gateway.lan().run({"ip", "route", "del", "default"}).exitStatus, 0);
    }

    std::map<std::string, std::string> result = probe(gateway);

    EXPECT_EQ(result["exit"], "0") << result["output"];
    EXPECT_EQ(result["status"], GetParam().line) << result["output"] << gateway.logText();
    EXPECT_EQ(result["quit"], "1") << result["output"];
    if (GetParam().gatewayRunning) {
        EXPECT_TRUE(gateway.listedMappings().empty()) << gateway.logText();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gateways, PortMappingStatusLineTest,
    ::testing::Values(ProbeCase{"NatPmp", {}, true, true, publicMapping},
                      ProbeCase{"UpnpWithoutNatPmp", {.natPmp = false}, true, true, publicMapping},
                      ProbeCase{"GatewayStopped", {}, false, true, "No public mapping. No router answered."},
                      ProbeCase{"NatPmpRefuses", withoutPublicAddress, true, true,
                                "No public mapping. The router refused the port."},
                      ProbeCase{"UpnpRefuses", upnpWithoutPublicAddress, true, true,
                                "No public mapping. The router refused the port."},
                      ProbeCase{"NoDefaultRoute", {}, true, false, "No public mapping. No default route to a router."}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

// The user switched port mapping on before the router was reachable: the line tells so, and
// then, with nobody touching anything, shows the public address once the gateway is up.
TEST_F(PortMappingStatusTest, GatewayThatComesUpAfterTheProgramGetsTheMappingWithoutTheUsersHelp) {
    MiniupnpdGateway gateway(scratch.path());
    gateway.stopGateway();
    const std::filesystem::path log = scratch.path() / "probe.log";
    platform::testpeers::PeerProcess probe(
        {.arguments = gateway.lan().argumentsInside(probeCommand({"200"})), .logFile = log});

    ASSERT_TRUE(platform::testpeers::waitForFileText(log, "status=No public mapping. No router answered.\n", 60s))
        << probe.logText();
    gateway.startGateway();

    ASSERT_TRUE(platform::testpeers::waitForFileText(log, "status=" + publicMapping + "\n", 60s))
        << probe.logText() << gateway.logText();
    EXPECT_TRUE(platform::testpeers::waitForFileText(log, "quit=1", 60s)) << probe.logText();
    EXPECT_TRUE(gateway.listedMappings().empty()) << gateway.logText();
}

}  // namespace
}  // namespace teleskiff
