#include "LoopbackListener.h"
#include "LoopbackPorts.h"

#include "LoopbackClient.h"
#include "UniqueFd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace platform::testpeers {
namespace {

// Only binds and never listens, so a port held by any bound socket, listening or not, makes this
// false.
bool bindableOnLoopback(std::uint16_t port) {
    const UniqueFd socketFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return ::bind(socketFd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Reads the first number of the kernel's local port range. If the file cannot be opened, 65536
// stays, which is above every 16-bit port, so the range check cannot fail.
unsigned ephemeralRangeStart() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned first = 65536;
    range >> first;
    return first;
}

TEST(LoopbackPortsTest, FreePortsAreDistinctAndBindable) {
    const auto ports = freeLoopbackPorts(16);

    ASSERT_EQ(ports.size(), 16u);
    EXPECT_EQ(std::set<std::uint16_t>(ports.begin(), ports.end()).size(), ports.size());
    for (const auto port : ports) {
        EXPECT_NE(port, 0);
        EXPECT_TRUE(bindableOnLoopback(port)) << port;
        // Outgoing connections take their local ports from that range.
        EXPECT_LT(port, ephemeralRangeStart()) << port;
    }
}

TEST(LoopbackPortsTest, SingleFreePortIsBindable) {
    const auto port = freeLoopbackPort();

    EXPECT_NE(port, 0);
    EXPECT_TRUE(bindableOnLoopback(port));
}

TEST(LoopbackListenerTest, AcceptsConnectionsOnItsPortAndKeepsItTaken) {
    LoopbackListener listener;

    ASSERT_NE(listener.port(), 0);
    // The listener still holds its port, so a second bind on it fails.
    EXPECT_FALSE(bindableOnLoopback(listener.port()));
    const auto client = connectToLoopback(listener.port());
    ASSERT_TRUE(client.valid());
    // Takes the queued connection from the listener. Sending on it and reading on the client
    // proves both ends are joined.
    const UniqueFd accepted(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_TRUE(accepted.valid());
    ASSERT_EQ(::send(accepted.get(), "hi", 2, MSG_NOSIGNAL), 2);
    EXPECT_EQ(receiveExactly(client.get(), 2), "hi");
}

TEST(LoopbackListenerTest, ClosingFreesThePort) {
    std::uint16_t port = 0;
    {
        LoopbackListener listener;
        port = listener.port();
    }
    // Nothing listens on the port any more, so the connect is refused at once instead of timing
    // out.
    int error = 0;
    EXPECT_FALSE(connectToLoopback(port, &error).valid());
    EXPECT_EQ(error, ECONNREFUSED);
}

}  // namespace
}  // namespace platform::testpeers
