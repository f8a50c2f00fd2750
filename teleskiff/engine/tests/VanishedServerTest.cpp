// A server whose machine vanishes without closing the connection, played in a network namespace
// of the test's own: after the handshake, rules drop every packet of the connection, so neither
// end hears the other again. The transport's keepalive probes and user time-out (shortened here
// so the test is quick) must end the connection; the read loop then ends as at the end of the
// stream. Needs root, `ip` and `nft`.

#include "ClientSocketIO.h"
#include "LogCapture.h"
#include "NamespaceThread.h"
#include "NetworkConnection.h"
#include "NetworkNamespace.h"
#include "OwnedSocket.h"
#include "ProgramSearch.h"
#include "ProtocolRig.h"
#include "RfbBytes.h"
#include "ScriptedApplication.h"
#include "SkiffScreen.h"
#include "StatusRecorder.h"
#include "TestPreferences.h"
#include "VNCProtocol.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using namespace rfbbytes;
using namespace std::chrono_literals;

constexpr std::uint16_t rfbPort = 5900;  // the namespace's own
constexpr std::uint16_t width = 64;
constexpr std::uint16_t height = 48;

// The last message a method logged. The read loop's is looked for among its own: when the update
// thread's write is the first to meet the dead connection, that thread shuts the socket down and
// the transport's notes on it may come after the loop's last line.
std::string lastMessageOf(const platform::LogCapture& log, const std::string& method) {
    const std::string prefixEnd = ")" + method + " ";
    std::string last;
    for (const std::string& line : log.lines()) {
        const auto at = line.find(prefixEnd);
        if (line.starts_with("\t(") && at != std::string::npos) last = line.substr(at + prefixEnd.size());
    }
    return last;
}

class VanishedServerTest : public testing::Test {
protected:
    void SetUp() override {
        ProtocolRig::useTestPreferences();
        if (const auto reason = platform::testpeers::NetworkNamespace::unavailableReason()) GTEST_SKIP() << *reason;
        if (!platform::testpeers::findProgram("nft")) GTEST_SKIP() << "nft is not installed";
        network_ = std::make_unique<platform::testpeers::NetworkNamespace>();
    }

    // From now on every TCP segment to or from the server's port is lost on the way.
    void dropEveryPacket() {
        for (const std::vector<std::string>& step : std::vector<std::vector<std::string>>{
                 {"nft", "add", "table", "inet", "vanished"},
                 {"nft", "add", "chain", "inet", "vanished", "input", "{ type filter hook input priority 0 ; }"},
                 {"nft", "add", "rule", "inet", "vanished", "input", "tcp", "dport", std::to_string(rfbPort), "drop"},
                 {"nft", "add", "rule", "inet", "vanished", "input", "tcp", "sport", std::to_string(rfbPort), "drop"}}) {
            const auto result = network_->run(step);
            ASSERT_EQ(result.exitStatus, 0) << result.output;
        }
    }

    std::unique_ptr<platform::testpeers::NetworkNamespace> network_;
};

TEST_F(VanishedServerTest, KeepaliveEndsTheConnection) {
    const platform::LogCapture log;
    StatusRecorder statuses;
    std::shared_ptr<NetworkConnection> connection = NetworkConnection::withHosts({"127.0.0.1"}, rfbPort);
    connection->setDeadPeerDetection({.idle = 1s, .interval = 1s, .probes = 2, .userTimeout = 3s});
    OwnedSocket server;
    runInNamespace(*network_, [&] {
        const OwnedSocket listener(listenOnTCPPort(rfbPort));
        ASSERT_TRUE(listener.valid());
        ASSERT_TRUE(connection->connectWithSettings(TestPreferences::hostSettings("None")));
        server = OwnedSocket(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    });
    ASSERT_TRUE(server.valid());
    // The server's whole side of the handshake at once; what the client writes stays unread.
    const Bytes handshake = joined({text("RFB 003.008\n"), securityTypes38({1}), securityResult(0),
                                    serverInit(width, height, standard32(), "vanishing")});
    ASSERT_EQ(::send(server.get(), handshake.data(), handshake.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(handshake.size()));

    ScriptedApplication application;
    auto screen = std::make_shared<SkiffScreen>();
    std::unique_ptr<VNCProtocol> engine =
        VNCProtocol::create(screen, connection, std::make_shared<platform::plist::Dictionary>(), application);
    ASSERT_TRUE(engine);
    ASSERT_TRUE(engine->setupProtocol());
    auto loop = std::async(std::launch::async, [&] { engine->readFromSocketInBackground(); });
    ASSERT_EQ(loop.wait_for(0s), std::future_status::timeout) << "the connection ended before the server vanished";

    dropEveryPacket();

    if (loop.wait_for(60s) != std::future_status::ready) {
        connection->disconnect();
        FAIL() << "the connection to a vanished server is still open";
    }
    EXPECT_EQ(lastMessageOf(log, "VNCProtocol::readFromSocketInBackground"),
              "Caught QBXConnectionClosedException: VNCProtocol read: server seems to have closed the connection.");
    EXPECT_EQ(statuses.count("-4 Shutdown in progress."), 1u);
}

}  // namespace
}  // namespace teleskiff
