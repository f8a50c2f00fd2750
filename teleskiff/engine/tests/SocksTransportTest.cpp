#include "BannerListener.h"
#include "ClientSocketIO.h"
#include "LogCapture.h"
#include "LoggedMessages.h"
#include "NamespaceThread.h"
#include "NetworkConnection.h"
#include "NetworkNamespace.h"
#include "ProgramSearch.h"
#include "Readiness.h"
#include "ScopedEnvironment.h"
#include "ScratchFolder.h"
#include "SocketOptions.h"
#include "StatusRecorder.h"
#include "TestPreferences.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Inside the namespace: the server on the documentation address 192.0.2.1, the proxy on
// 127.0.0.1 making its outgoing connections from 192.0.2.2, so the server can tell a proxied
// client from a direct one.
constexpr const char* serverAddress = "192.0.2.1";
constexpr const char* proxyOutgoingAddress = "192.0.2.2";
constexpr std::uint16_t proxyPort = 1080;
constexpr std::uint16_t serverPort = 5900;
constexpr const char* proxyUser = "teleskiff";
constexpr const char* proxyPassword = "Pr0xy@Secret";

struct SocksCase {
    const char* name;
    bool proxyWantsLogin;
    const char* proxyUrl;
    const char* target;
    std::optional<std::string> clientSeenByServer;  // nothing: no connection reaches the server
    const char* proxyDecision;                       // the log line about the proxy
};

void PrintTo(const SocksCase& c, std::ostream* out) { *out << c.name; }

class SocksTransportTest : public testing::TestWithParam<SocksCase> {
protected:
    void SetUp() override {
        TestPreferences::isolated();
        if (const auto reason = platform::testpeers::NetworkNamespace::unavailableReason()) GTEST_SKIP() << *reason;
        if (!platform::testpeers::findProgram("microsocks")) GTEST_SKIP() << "microsocks is not installed";
        network_ = std::make_unique<platform::testpeers::NetworkNamespace>();
        for (const char* address : {serverAddress, proxyOutgoingAddress}) {
            const auto added = network_->run({"ip", "addr", "add", std::string(address) + "/32", "dev", "lo"});
            ASSERT_EQ(added.exitStatus, 0) << added.output;
        }
        std::vector<std::string> proxy{"microsocks", "-i", "127.0.0.1", "-p", std::to_string(proxyPort), "-b",
                                       proxyOutgoingAddress};
        if (GetParam().proxyWantsLogin) proxy.insert(proxy.end(), {"-u", proxyUser, "-P", proxyPassword});
        auto& microsocks = network_->start({.arguments = proxy, .logFile = scratch_.path() / "microsocks.log"});
        bool ready = false;
        runInNamespace(*network_, [&] { ready = platform::testpeers::waitForPort(proxyPort, 60s); });
        ASSERT_TRUE(ready) << microsocks.logText();
    }

    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<platform::testpeers::NetworkNamespace> network_;
};

TEST_P(SocksTransportTest, GoesThroughTheProxyUnlessTheTargetIsLoopback) {
    const SocksCase& c = GetParam();
    const ScopedEnvironment proxySetting("ALL_PROXY", std::string(c.proxyUrl));
    const ScopedEnvironment noOtherSetting("all_proxy", std::nullopt);
    platform::LogCapture log;
    std::unique_ptr<BannerListener> server;
    std::unique_ptr<NetworkConnection> connection;
    bool connected = false;

    runInNamespace(*network_, [&] {
        server = std::make_unique<BannerListener>(c.target, serverPort);
        connection = NetworkConnection::withHosts({c.target}, serverPort);
        connected = connection->connectWithSettings(TestPreferences::hostSettings("None"));
    });

    EXPECT_TRUE(wasLogged(log, c.proxyDecision)) << testing::PrintToString(log.lines());
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("Pr0xy"), std::string::npos) << line;
        EXPECT_EQ(line.find("socks5://"), std::string::npos) << line;
    }
    ASSERT_EQ(connected, c.clientSeenByServer.has_value());
    if (!connected) {
        EXPECT_EQ(server->acceptCount(), 0u);
        return;
    }
    std::array<char, 12> banner{};
    ASSERT_EQ(readExactlyFromClient(connection->clientstruct(), banner.data(), 12), 1);
    EXPECT_EQ(std::string(banner.data(), banner.size()), BannerListener::rfbBanner);
    EXPECT_EQ(server->clientAddresses(), (Lines{*c.clientSeenByServer}));
    EXPECT_TRUE(tcpNoDelayIsOn(connection->clientstruct()->connectionwritehandle));
}

const std::string loginUrl = std::string("socks5://") + proxyUser + ":Pr0xy%40Secret@127.0.0.1:1080";

INSTANTIATE_TEST_SUITE_P(
    Cases, SocksTransportTest,
    testing::Values(
        SocksCase{"WithoutLogin", false, "socks5://127.0.0.1:1080", serverAddress, proxyOutgoingAddress,
                  "USING the socks proxy"},
        SocksCase{"WithUserAndPassword", true, loginUrl.c_str(), serverAddress, proxyOutgoingAddress,
                  "USING the socks proxy"},
        SocksCase{"WrongPassword", true, "socks5://teleskiff:Pr0xy-wrong@127.0.0.1:1080", serverAddress, std::nullopt,
                  "USING the socks proxy"},
        SocksCase{"LoginMissing", true, "socks5://127.0.0.1:1080", serverAddress, std::nullopt, "USING the socks proxy"},
        // The proxy wants a login the URL lacks: only a direct connection can succeed.
        SocksCase{"LoopbackTargetBypassesTheProxy", true, "socks5://127.0.0.1:1080", "127.0.0.1", "127.0.0.1",
                  "Not using a socks proxy"}),
    [](const testing::TestParamInfo<SocksCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace teleskiff
