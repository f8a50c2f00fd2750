#include "NetworkConnection.h"

#include "BannerListener.h"
#include "ClientSocketIO.h"
#include "LogCapture.h"
#include "LoggedMessages.h"
#include "LoopbackListener.h"
#include "LoopbackSocket.h"
#include "NotificationCenter.h"
#include "ObserverRegistration.h"
#include "SocketOptions.h"
#include "StatusRecorder.h"
#include "TestPreferences.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using platform::testpeers::UniqueFd;

// Which open file a descriptor stands for, so a test can tell its socket closed even when another
// thread has been given the same descriptor number since.
ino_t openFileOf(int fd) {
    struct stat status{};
    return ::fstat(fd, &status) == 0 ? status.st_ino : 0;
}

// A port number bound on 127.0.0.1 by a socket that does not listen (so connections to it are
// refused at once) and served by a banner listener on ::1.
struct RefusedOnIPv4ServedOnIPv6 {
    UniqueFd ipv4Holder;
    std::unique_ptr<BannerListener> ipv6Listener;

    RefusedOnIPv4ServedOnIPv6() {
        for (int attempt = 0; attempt < 20 && !ipv6Listener; ++attempt) {
            ipv4Holder = platform::testpeers::bindLoopbackSocket(0);
            try {
                ipv6Listener = std::make_unique<BannerListener>("::1", platform::testpeers::boundPort(ipv4Holder.get()));
            } catch (const std::system_error&) {
            }
        }
    }
    std::uint16_t port() const { return ipv6Listener->port(); }
};

class NetworkConnectionTest : public testing::Test {
protected:
    void SetUp() override { TestPreferences::isolated(); }

    // Connected, and accepted by the listener, whose thread then opens no more descriptors.
    std::unique_ptr<NetworkConnection> connectedTo(const BannerListener& listener) {
        auto connection = NetworkConnection::withHosts({"127.0.0.1"}, listener.port());
        EXPECT_TRUE(connection->connectWithSettings(TestPreferences::hostSettings("None")));
        EXPECT_TRUE(listener.waitForAccepts(1, 10s));
        return connection;
    }

    platform::LogCapture log_;
    StatusRecorder statuses_;
};

TEST_F(NetworkConnectionTest, RefusedAddressIsPassedForTheNextHost) {
    RefusedOnIPv4ServedOnIPv6 server;
    ASSERT_TRUE(server.ipv6Listener);
    auto connection = NetworkConnection::withHosts({"::1", "127.0.0.1"}, server.port());

    EXPECT_TRUE(connection->connectWithSettings(TestPreferences::hostSettings("None")));

    EXPECT_EQ(statuses_.lines(),
              (Lines{"-1 Trying 127.0.0.1...", "-1 Trying ::1...", "1 Connected.", "1 Connected to ::1"}));
    EXPECT_TRUE(wasLogged(log_, "trying:127.0.0.1"));
    EXPECT_TRUE(wasLogged(log_, "trying:::1"));
    const client* record = connection->clientstruct();
    EXPECT_GE(record->connectionreadhandle, 0);
    EXPECT_EQ(record->connectionwritehandle, record->connectionreadhandle);
    EXPECT_EQ(record->readStream, nullptr);
}

// Small client messages leave at once, never held back for the acknowledgement of the last.
TEST_F(NetworkConnectionTest, DirectConnectionTurnsNagleOff) {
    BannerListener listener("127.0.0.1", 0);
    auto connection = connectedTo(listener);

    EXPECT_TRUE(tcpNoDelayIsOn(connection->clientstruct()->connectionwritehandle));
    EXPECT_FALSE(log_.containsText("TCP_NODELAY"));
}


int intOption(int fd, int level, int option) {
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, option, &value, &length) == 0 ? value : -1;
}

// The kernel sizes the receive buffer to the connection only while nobody has set it: the
// transport leaves it alone unless the kernel starts below 90000 bytes.
TEST_F(NetworkConnectionTest, DirectConnectionLeavesTheReceiveBufferToTheKernel) {
    const UniqueFd fresh(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int kernelDefault = intOption(fresh.get(), SOL_SOCKET, SO_RCVBUF);
    BannerListener listener("127.0.0.1", 0);
    auto connection = connectedTo(listener);

    const int receiveBuffer = intOption(connection->clientstruct()->connectionreadhandle, SOL_SOCKET, SO_RCVBUF);
    if (kernelDefault >= 90000) {
        EXPECT_EQ(receiveBuffer, kernelDefault);
    } else {
        EXPECT_GE(receiveBuffer, 90000);
    }
}

// A server that vanishes without closing the connection is noticed within about a minute: probes
// after 30 s of silence, 10 s apart, three of them, and no more than 60 s for unacknowledged data.
TEST_F(NetworkConnectionTest, DirectConnectionNoticesAVanishedServer) {
    BannerListener listener("127.0.0.1", 0);
    auto connection = connectedTo(listener);
    const int fd = connection->clientstruct()->connectionreadhandle;

    EXPECT_EQ(intOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(intOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 30);
    EXPECT_EQ(intOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), 10);
    EXPECT_EQ(intOption(fd, IPPROTO_TCP, TCP_KEEPCNT), 3);
    EXPECT_EQ(intOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), 60000);
    EXPECT_FALSE(log_.containsText("SO_KEEPALIVE"));
    EXPECT_FALSE(log_.containsText("TCP_USER_TIMEOUT"));
}

// The second host names an interface this machine lacks, so it never becomes a socket address
// (and no name server is asked about anything).
TEST_F(NetworkConnectionTest, EndOfTheListIsReportedWithEveryHost) {
    const UniqueFd refusing = platform::testpeers::bindLoopbackSocket(0);
    auto connection = NetworkConnection::withHosts({"fe80::1%no-such-interface", "127.0.0.1"},
                                                   platform::testpeers::boundPort(refusing.get()));

    EXPECT_FALSE(connection->connectWithSettings(TestPreferences::hostSettings("None")));

    EXPECT_EQ(statuses_.lines(), (Lines{"-1 Trying 127.0.0.1...", "-1 Trying fe80::1%no-such-interface...",
                                        "-4 Could not connect to 127.0.0.1, fe80::1%no-such-interface"}));
    EXPECT_EQ(connection->clientstruct()->connectionreadhandle, -1);
    EXPECT_EQ(connection->clientstruct()->connectionstatus.load(), ConnectionStatus::ended);
}

struct FailureCase {
    const char* name;
    std::vector<std::string> hosts;
    const char* securityType;
    bool refusingPort;  // else a port where an RFB server answers
    const char* reason;
    const char* sshoptions = nullptr;
};

void PrintTo(const FailureCase& value, std::ostream* out) { *out << value.name; }

class FailureReasonTest : public NetworkConnectionTest, public testing::WithParamInterface<FailureCase> {};

// A name with an empty label is refused by the resolver itself: no name server is asked.
TEST_P(FailureReasonTest, SaysWhyInTheUsersWords) {
    const FailureCase& failure = GetParam();
    const UniqueFd refusing = platform::testpeers::bindLoopbackSocket(0);
    BannerListener listener("127.0.0.1", 0);
    const std::uint16_t port = failure.refusingPort ? platform::testpeers::boundPort(refusing.get()) : listener.port();
    auto connection = NetworkConnection::withHosts(failure.hosts, port);
    platform::plist::Dictionary settings = TestPreferences::hostSettings(failure.securityType);
    if (failure.sshoptions != nullptr) {
        settings.insert_or_assign("sshoptions", std::string(failure.sshoptions) + " -p " + std::to_string(port));
    }

    EXPECT_FALSE(connection->connectWithSettings(settings));

    EXPECT_EQ(connection->failureReason(), failure.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureReasonTest,
    testing::Values(FailureCase{"Refused", {"127.0.0.1"}, "None", true, "Connection refused"},
                    FailureCase{"Unresolvable", {"nowhere..invalid"}, "None", true, "Could not resolve host"},
                    FailureCase{"RefusedThenUnresolvable", {"127.0.0.1", "nowhere..invalid"}, "None", true,
                                "Could not resolve host"},
                    FailureCase{"NoTls", {"127.0.0.1"}, "SSL", false, "Could not make a secure connection"},
                    FailureCase{"NoSshServer", {"127.0.0.1"}, "SSH", true, "Could not create tunnel.",
                                "-F /dev/null -o BatchMode=yes"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The SSL handshake fails on a server that answers with RFB instead of TLS, so the name
// "localhost" is taken up after the literal; its 127.0.0.1 was tried already and must not be
// connected to again.
TEST_F(NetworkConnectionTest, AddressReachedByTwoNamesIsTriedOnce) {
    BannerListener listener("127.0.0.1", 0);
    auto connection = NetworkConnection::withHosts({"localhost", "127.0.0.1"}, listener.port());

    EXPECT_FALSE(connection->connectWithSettings(TestPreferences::hostSettings("SSL")));

    EXPECT_EQ(listener.acceptCount(), 1u);
    EXPECT_TRUE(wasLogged(log_, "Using SSL"));
    EXPECT_EQ(statuses_.count("-1 Trying localhost..."), 1u);
}

// A listener whose accept queue is full drops new connection requests, so the connection is
// neither made nor refused: the attempt must give up by itself.
TEST_F(NetworkConnectionTest, ListenerThatNeverAcceptsIsGivenUpAfterFiveSeconds) {
    RefusedOnIPv4ServedOnIPv6 server;
    ASSERT_TRUE(server.ipv6Listener);
    const std::uint16_t port = server.port();
    server.ipv4Holder = UniqueFd();
    const UniqueFd stuck = platform::testpeers::bindLoopbackSocket(port);
    ASSERT_EQ(::listen(stuck.get(), 0), 0);
    std::vector<UniqueFd> queueFillers;
    for (int filler = 0; filler < 2; ++filler) {
        queueFillers.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(queueFillers.back().get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    pollfd first{queueFillers.front().get(), POLLOUT, 0};
    ASSERT_EQ(::poll(&first, 1, 2000), 1);
    auto connection = NetworkConnection::withHosts({"127.0.0.1", "::1"}, port);
    const auto start = std::chrono::steady_clock::now();

    EXPECT_TRUE(connection->connectWithSettings(TestPreferences::hostSettings("None")));

    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 4500ms);
    EXPECT_LT(elapsed, 9s);
    EXPECT_EQ(statuses_.lines(),
              (Lines{"-1 Trying 127.0.0.1...", "-1 Trying ::1...", "1 Connected.", "1 Connected to ::1"}));
}

TEST_F(NetworkConnectionTest, DisconnectBeforeConnectingOnlyEndsTheQueue) {
    auto connection = NetworkConnection::withHosts({"127.0.0.1"}, 5900);

    connection->disconnect();
    connection->disconnect();

    EXPECT_TRUE(statuses_.lines().empty());
    const auto queue = connection->writeQueue();
    ASSERT_EQ(queue->count(), 2u);
    EXPECT_EQ(std::get<std::string>(queue->pop()), MTQueue::EndObjectString);
}

// What the input managers do on the announcement: queue the release of a held button, which must
// come before the end marker.
TEST_F(NetworkConnectionTest, DisconnectAnnouncesThenShutsDownAndWakesTheReader) {
    BannerListener listener("127.0.0.1", 0);
    auto connection = connectedTo(listener);
    client* record = connection->clientstruct();
    std::array<char, 12> banner{};
    ASSERT_EQ(readExactlyFromClient(record, banner.data(), 12), 1);
    const std::vector<std::uint8_t> release{5, 0, 0, 10, 0, 10};
    const platform::ObserverRegistration releaseButtons(
        platform::NotificationCenter::defaultCenter(), QBXConnectionNotificationConnectionWillClose, connection.get(),
        [&](const platform::Notification&) { connection->writeQueue()->push(release); });
    std::atomic<std::int32_t> readResult{-99};
    std::thread reader([&] {
        char byte = 0;
        readResult = readFromClient(record, &byte, 1);
    });

    connection->disconnect();
    reader.join();
    connection->disconnect();

    EXPECT_EQ(readResult.load(), 0);
    EXPECT_EQ(statuses_.lines(), (Lines{"-1 Trying 127.0.0.1...", "1 Connected.", "1 Connected to 127.0.0.1",
                                        "will close", "-4 Shutdown in progress."}));
    EXPECT_EQ(record->connectionstatus.load(), ConnectionStatus::ended);
    const auto queue = connection->writeQueue();
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(queue->pop()), release);
    EXPECT_EQ(std::get<std::string>(queue->pop()), MTQueue::EndObjectString);
    EXPECT_EQ(std::get<std::string>(queue->pop()), MTQueue::EndObjectString);
}

TEST_F(NetworkConnectionTest, DisconnectFromManyThreadsAtOnceShutsDownOnce) {
    BannerListener listener("127.0.0.1", 0);
    auto connection = connectedTo(listener);
    std::atomic<bool> go{false};
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 8; ++caller) {
        callers.emplace_back([&] {
            while (!go) std::this_thread::yield();
            connection->disconnect();
        });
    }

    go = true;
    for (auto& caller : callers) caller.join();

    EXPECT_EQ(statuses_.count("will close"), 1u);
    EXPECT_EQ(statuses_.count("-4 Shutdown in progress."), 1u);
    EXPECT_EQ(connection->writeQueue()->count(), 8u);
}

TEST_F(NetworkConnectionTest, DestructionEndsWithDeallocatingThenClosed) {
    BannerListener listener("127.0.0.1", 0);
    auto connection = connectedTo(listener);
    const ino_t socket = openFileOf(connection->clientstruct()->connectionreadhandle);
    ASSERT_NE(socket, 0u);
    const int fd = connection->clientstruct()->connectionreadhandle;

    connection.reset();

    const Lines lines = statuses_.lines();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(Lines(lines.end() - 4, lines.end()),
              (Lines{"will close", "-4 Shutdown in progress.", "-4 deallocating.", "-5 closed."}));
    EXPECT_NE(openFileOf(fd), socket);
}

// A reverse connection: the server connected to us, and the transport takes the accepted socket.
class AcceptedSocketTest : public NetworkConnectionTest {
protected:
    void SetUp() override {
        NetworkConnectionTest::SetUp();
        server_ = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(listener_.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(server_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        accepted_ = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        ASSERT_GE(accepted_, 0);
    }

    platform::testpeers::LoopbackListener listener_;
    UniqueFd server_;  // the RFB server's end
    int accepted_ = -1;
};

TEST_F(AcceptedSocketTest, StartsConnectedWithABlockingSocketAndConnectsAtOnce) {
    auto connection = NetworkConnection::withAcceptedSocket(accepted_);

    EXPECT_EQ(statuses_.lines(), (Lines{"1 reverse connected."}));
    EXPECT_FALSE(::fcntl(accepted_, F_GETFL) & O_NONBLOCK);
    int receiveBuffer = 0;
    socklen_t length = sizeof receiveBuffer;
    ASSERT_EQ(::getsockopt(accepted_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, &length), 0);
    EXPECT_GE(receiveBuffer, 90000);
    EXPECT_TRUE(tcpNoDelayIsOn(accepted_));

    EXPECT_TRUE(connection->connectWithSettings(TestPreferences::hostSettings("None")));
    EXPECT_EQ(statuses_.lines(), (Lines{"1 reverse connected.", "1 Connected to 127.0.0.1"}));
    client* record = connection->clientstruct();
    EXPECT_EQ(record->connectionreadhandle, accepted_);
    EXPECT_EQ(writeToClient(record, "RFB 003.008\n", 12), 1);
    std::array<char, 12> echoed{};
    EXPECT_EQ(::recv(server_.get(), echoed.data(), echoed.size(), MSG_WAITALL), 12);
}

TEST_F(AcceptedSocketTest, DestructionClosesTheAcceptedSocket) {
    const ino_t socket = openFileOf(accepted_);
    ASSERT_NE(socket, 0u);

    NetworkConnection::withAcceptedSocket(accepted_).reset();

    EXPECT_NE(openFileOf(accepted_), socket);
    char byte = 0;
    EXPECT_EQ(::recv(server_.get(), &byte, 1, 0), 0);
    EXPECT_EQ(statuses_.lines(), (Lines{"1 reverse connected.", "will close", "-4 Shutdown in progress.",
                                        "-4 deallocating.", "-5 closed."}));
}

}  // namespace
}  // namespace teleskiff
