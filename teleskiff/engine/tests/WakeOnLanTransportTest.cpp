/*
 * Checks, in a network namespace of its own, that connecting to a sleeping machine's link-local
 * address sends a Wake-on-LAN packet only when the Bonjour and Wake-on-LAN preferences allow it.
 * SetUp builds a veth pair with its addresses. Each case opens a UDP receiver and a banner
 * listener in the namespace, connects, then checks the datagram, the statuses and the logged
 * messages.
 */
#include "BannerListener.h"
#include "ClientSocketIO.h"
#include "LogCapture.h"
#include "LoggedMessages.h"
#include "NamespaceThread.h"
#include "NetworkConnection.h"
#include "NetworkNamespace.h"
#include "OwnedSocket.h"
#include "StatusRecorder.h"
#include "TestPreferences.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Inside the namespace: a veth pair, one end (wol0) carrying IPv4 and the default route, so the
// broadcast leaves through it, the other (wol1) holding the sleeping machine's link-local
// address, whose interface identifier comes from the hardware address 00:11:22:33:44:55.
constexpr const char* machine = "fe80::211:22ff:fe33:4455%wol1";
constexpr std::uint16_t rfbPort = 5900;

// One row of the preference table: the two preferences set before connecting, and whether a
// wake-up packet must go out.
struct WakeCase {
    const char* name;
    bool bonjourDisabled;
    bool wakeOnLanEnabled;
    bool wakes;
};

void PrintTo(const WakeCase& c, std::ostream* out) { *out << c.name; }

// Six 0xff bytes, then sixteen copies of the machine's hardware address 00:11:22:33:44:55, giving
// the 102 bytes the receiver must see.
std::string expectedMagicPacket() {
    std::string packet(6, '\xff');
    for (int copy = 0; copy < 16; ++copy) packet += std::string("\x00\x11\x22\x33\x44\x55", 6);
    return packet;
}

// A UDP socket on port 9 of every address, where the test waits for the wake-up packet. It returns
// an invalid socket when bind fails, which the test asserts against.
OwnedSocket wakeOnLanReceiver() {
    OwnedSocket receiver(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(9);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(receiver.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
    return receiver;
}

// The first datagram within the time-out, or nothing.
std::optional<std::string> receiveDatagram(int fd, std::chrono::milliseconds timeout) {
    pollfd waiting{fd, POLLIN, 0};
    // Zero on time-out and -1 on error both give nothing; 1 means the socket is readable.
    if (::poll(&waiting, 1, static_cast<int>(timeout.count())) != 1) return std::nullopt;
    std::array<char, 512> datagram{};
    const ssize_t size = ::recv(fd, datagram.data(), datagram.size(), 0);
    if (size < 0) return std::nullopt;
    return std::string(datagram.data(), static_cast<std::size_t>(size));
}

class WakeOnLanTransportTest : public testing::TestWithParam<WakeCase> {
protected:
    void SetUp() override {
        TestPreferences::isolated();
        if (const auto reason = platform::testpeers::NetworkNamespace::unavailableReason()) GTEST_SKIP() << *reason;
        network_ = std::make_unique<platform::testpeers::NetworkNamespace>();
        // Each command must succeed inside the namespace, or the test stops with its output. Here
        // nodad makes the link-local address usable at once, without duplicate address detection.
        for (const std::vector<std::string>& step : std::vector<std::vector<std::string>>{
                 {"ip", "link", "add", "wol0", "type", "veth", "peer", "name", "wol1"},
                 {"ip", "link", "set", "wol0", "up"},
                 {"ip", "link", "set", "wol1", "up"},
                 {"ip", "addr", "add", "192.0.2.1/24", "dev", "wol0"},
                 {"ip", "route", "add", "default", "dev", "wol0"},
                 {"ip", "addr", "add", "fe80::211:22ff:fe33:4455/64", "dev", "wol1", "nodad"}}) {
            const auto result = network_->run(step);
            ASSERT_EQ(result.exitStatus, 0) << result.output;
        }
    }

    std::unique_ptr<platform::testpeers::NetworkNamespace> network_;
};

TEST_P(WakeOnLanTransportTest, WakesTheMachineOnlyWhenThePreferencesAllow) {
    const WakeCase& c = GetParam();
    TestPreferences::setWakeOnLan(c.bonjourDisabled, c.wakeOnLanEnabled);
    platform::LogCapture log;
    StatusRecorder statuses;
    OwnedSocket receiver;
    std::unique_ptr<BannerListener> sleeper;
    std::unique_ptr<NetworkConnection> connection;
    bool connected = false;

    // The receiver, the listener at the machine's scoped address and the connect all run in the
    // namespace; the connect is where any wake-up happens.
    runInNamespace(*network_, [&] {
        receiver = wakeOnLanReceiver();
        sleeper = std::make_unique<BannerListener>(machine, rfbPort);
        connection = NetworkConnection::withHosts({machine}, rfbPort);
        connection->setWakeUpPause(100ms);
        connected = connection->connectWithSettings(TestPreferences::hostSettings("None"));
    });
    ASSERT_TRUE(receiver.valid());
    // Two seconds when a packet is expected; a short wait otherwise, since only its absence is
    // checked.
    const auto packet = receiveDatagram(receiver.get(), c.wakes ? 2000ms : 200ms);

    ASSERT_TRUE(connected) << "a link-local address with its scope must connect";
    std::array<char, 12> banner{};
    // Reads the listener's 12-byte banner; 1 means all 12 bytes arrived, so the connection reached
    // the listener.
    ASSERT_EQ(readExactlyFromClient(connection->clientstruct(), banner.data(), 12), 1);
    const std::string host = machine;
    if (!c.wakes) {
        EXPECT_FALSE(packet) << "no wake-up packet may be sent";
        EXPECT_EQ(statuses.lines(), (Lines{"-1 Trying " + host + "...", "1 Connected.", "1 Connected to " + host}));
        return;
    }
    ASSERT_TRUE(packet);
    EXPECT_EQ(*packet, expectedMagicPacket());
    EXPECT_EQ(statuses.lines(), (Lines{"-1 Trying " + host + "...", "-1 Waking up " + host + "...", "1 Connected.",
                                       "1 Connected to " + host}));
    EXPECT_EQ(loggedMessages(log),
              (Lines{"trying:" + host, "Machine seems to be a sleeping local machine - sleeping. Trying to wakeup",
                     "WOL destination address: 00:11:22:33:44:55", "Waiting 6 seconds for machine to wakeup."}));
}

// Only the case with Bonjour not disabled and Wake-on-LAN enabled wakes the machine; the lambda
// names each instantiation after its case.
INSTANTIATE_TEST_SUITE_P(Cases, WakeOnLanTransportTest,
                         testing::Values(WakeCase{"Allowed", false, true, true},
                                         WakeCase{"BonjourDisabled", true, true, false},
                                         WakeCase{"WakeOnLanOff", false, false, false}),
                         [](const testing::TestParamInfo<WakeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace teleskiff
