// The reverse-connection status line with a real gateway: miniupnpd between two network
// namespaces, and the probe program (the application controller as the program has it) inside
// the LAN one. NAT-PMP and UPnP each give the public address with the mapped port, and quitting
// takes the mapping away; without a gateway there is no public mapping. Root only.

#include "CommandResult.h"
#include "MiniupnpdGateway.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

// Where the build put the probe (defined in a source the build makes).
extern const char* const teleskiffPortMappingStatusProbe;

namespace teleskiff {
namespace {

using platform::testpeers::MiniupnpdGateway;

constexpr int reversePort = 5975;

struct ProbeCase {
    const char* name;
    bool natPmp;         // off: only UPnP answers
    bool gatewayRunning;
    std::string line;
};

void PrintTo(const ProbeCase& value, std::ostream* out) { *out << value.name; }

class PortMappingStatusTest : public ::testing::TestWithParam<ProbeCase> {
protected:
    void SetUp() override {
        if (const auto reason = MiniupnpdGateway::unavailableReason()) GTEST_SKIP() << *reason;
    }

    // The probe's "key=value" lines.
    static std::map<std::string, std::string> probe(MiniupnpdGateway& gateway) {
        const platform::testpeers::CommandResult result = gateway.lan().run(
            {"env", "QT_QPA_PLATFORM=offscreen", teleskiffPortMappingStatusProbe, std::to_string(reversePort)},
            std::chrono::minutes(3));
        std::map<std::string, std::string> lines{{"exit", std::to_string(result.exitStatus)}, {"output", result.output}};
        std::istringstream text(result.output);
        for (std::string line; std::getline(text, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos) lines[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return lines;
    }

    platform::testpeers::ScratchFolder scratch;
};

TEST_P(PortMappingStatusTest, StatusLineTellsThePublicMappingAndQuittingTakesItAway) {
    MiniupnpdGateway gateway(scratch.path(), {.natPmp = GetParam().natPmp});
    if (!GetParam().gatewayRunning) gateway.stopGateway();

    std::map<std::string, std::string> result = probe(gateway);

    EXPECT_EQ(result["exit"], "0") << result["output"];
    EXPECT_EQ(result["status"], GetParam().line) << result["output"];
    EXPECT_EQ(result["quit"], "1") << result["output"];
    if (GetParam().gatewayRunning) {
        EXPECT_TRUE(gateway.listedMappings().empty()) << gateway.logText();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gateways, PortMappingStatusTest,
    ::testing::Values(ProbeCase{"NatPmp", true, true, "vnc://11.0.0.1:" + std::to_string(reversePort)},
                      ProbeCase{"UpnpWithoutNatPmp", false, true, "vnc://11.0.0.1:" + std::to_string(reversePort)},
                      ProbeCase{"GatewayStopped", true, false, "No public mapping."}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace teleskiff
