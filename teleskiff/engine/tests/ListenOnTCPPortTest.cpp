// The listening socket for reverse connections, opened in a network namespace of the test's own:
// it listens on every interface, which here are only the namespace's loopback addresses.

#include "ClientSocketIO.h"
#include "NamespaceThread.h"
#include "NetworkNamespace.h"
#include "OwnedSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

namespace teleskiff {
namespace {

constexpr std::uint16_t port = 5500;  // the namespace's own
constexpr const char* secondAddress = "192.0.2.1";

std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Connects to the address and port, and the listener accepts: true when one byte went through.
bool connectsAndIsAccepted(int listener, const char* address) {
    const OwnedSocket client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    if (::inet_pton(AF_INET, address, &target.sin_addr) != 1) return false;
    if (::connect(client.get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) return false;
    const OwnedSocket accepted(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    char byte = 'r';
    if (!accepted.valid() || ::send(client.get(), &byte, 1, MSG_NOSIGNAL) != 1) return false;
    byte = 0;
    return ::recv(accepted.get(), &byte, 1, 0) == 1 && byte == 'r';
}

class ListenOnTCPPortTest : public testing::Test {
protected:
    void SetUp() override {
        if (const auto reason = platform::testpeers::NetworkNamespace::unavailableReason()) GTEST_SKIP() << *reason;
        network_ = std::make_unique<platform::testpeers::NetworkNamespace>();
        const auto added = network_->run({"ip", "addr", "add", std::string(secondAddress) + "/32", "dev", "lo"});
        ASSERT_EQ(added.exitStatus, 0) << added.output;
    }

    std::unique_ptr<platform::testpeers::NetworkNamespace> network_;
};

TEST_F(ListenOnTCPPortTest, ListensOnEveryInterfaceWithAddressReuse) {
    runInNamespace(*network_, [] {
        const OwnedSocket listener(listenOnTCPPort(port));
        ASSERT_TRUE(listener.valid());
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
        EXPECT_EQ(bound.sin_family, AF_INET);
        EXPECT_EQ(ntohs(bound.sin_port), port);
        EXPECT_EQ(ntohl(bound.sin_addr.s_addr), INADDR_ANY);
        int reuse = 0;
        length = sizeof reuse;
        ASSERT_EQ(::getsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, &length), 0);
        EXPECT_NE(reuse, 0);

        EXPECT_TRUE(connectsAndIsAccepted(listener.get(), "127.0.0.1"));
        EXPECT_TRUE(connectsAndIsAccepted(listener.get(), secondAddress));
    });
}

// Address reuse lets a port be taken again while old connections linger, never while another
// socket listens on it, and errno then says so.
TEST_F(ListenOnTCPPortTest, PortInUseGivesMinusOneAndLeavesNothingOpen) {
    runInNamespace(*network_, [] {
        const OwnedSocket first(listenOnTCPPort(port));
        ASSERT_TRUE(first.valid());
        const std::size_t before = openDescriptors();

        const int second = listenOnTCPPort(port);
        const int error = errno;

        EXPECT_EQ(second, -1);
        EXPECT_EQ(error, EADDRINUSE);
        EXPECT_EQ(openDescriptors(), before);
    });
}

}  // namespace
}  // namespace teleskiff
