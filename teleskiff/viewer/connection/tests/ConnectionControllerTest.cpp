// The connection controller without a server: the port rule, the status it mirrors into the host
// list entry, a controller that cannot be made, and the destination of a reverse connection's
// logins.

#include "ConnectionController.h"
#include "ConnectionEngineApplication.h"
#include "ConnectionTestSupport.h"
#include "LiveConnectionControllers.h"
#include "NetworkConnection.h"
#include "NotificationCenter.h"
#include "PreferenceKeys.h"
#include "RecordingEngineApplication.h"
#include "UniqueFd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>

namespace teleskiff {
namespace {

using platform::plist::Dictionary;
using platform::plist::Value;

struct PortCase {
    Value portNumber;  // null: absent
    std::int64_t port;
};

void PrintTo(const PortCase& value, std::ostream* out) { *out << "portnumber " << value.portNumber.toInteger(); }

class PortNumberTest : public testing::TestWithParam<PortCase> {};

// Settings always carry an address, so only the port rule varies; the port key is added only for
// rows that have one, so the absent row really lacks the key.
TEST_P(PortNumberTest, CountsValuesBelowFiftyAsDisplayNumbers) {
    Dictionary settings{{PreferenceKeys::networkAddresses, "127.0.0.1"}};
    if (!GetParam().portNumber.isNull()) settings.emplace(PreferenceKeys::portNumber, GetParam().portNumber);
    EXPECT_EQ(ConnectionController::portNumberFor(settings), GetParam().port);
}

// Traced rows: absent and 0 both give 5900, 1 gives 5901 and 49 gives 5949, so values 1 to 49 are
// added to 5900; 50 and 5901 come back unchanged as ports; the string "2" counts like the number
// 2, giving 5902.
INSTANTIATE_TEST_SUITE_P(Rows, PortNumberTest,
                         testing::Values(PortCase{{}, 5900}, PortCase{0, 5900}, PortCase{1, 5901}, PortCase{49, 5949},
                                         PortCase{50, 50}, PortCase{5901, 5901}, PortCase{"2", 5902}));

// Each test gets a recording application and a host entry named "quiet", into which every
// controller made through makeController mirrors its status.
class ControllerWithoutServerTest : public testing::Test {
protected:
    void SetUp() override { connectionTestPreferences(); }

    // create may return null, as UnmadeControllerTest expects for settings without a usable
    // address.
    std::shared_ptr<ConnectionController> makeController(Dictionary settings) {
        return ConnectionController::create(std::move(settings), entry, application);
    }

    RecordingEngineApplication application;
    HostEntryHandle entry = HostEntry::make({{PreferenceKeys::hostName, "quiet"}});
};

// number is the status posted for the controller's connection; kept is whether the entry should
// still hold it afterwards.
struct StatusCase {
    int number;
    bool kept;
};

void PrintTo(const StatusCase& value, std::ostream* out) { *out << "status " << value.number; }

class StatusMirrorTest : public ControllerWithoutServerTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusMirrorTest, KeepsOnlyTheLiveStatusNumbersAndAlwaysTheText) {
    const std::shared_ptr<ConnectionController> controller = makeController(loopbackHostSettings("quiet", 5999));
    ASSERT_TRUE(controller);
    // The entry starts at -2, so for the rows not kept the test sees the controller remove the
    // value, not merely leave an older one in place.
    entry->setValue(PreferenceKeys::connectionStatus, -2);
    const std::string text = "status " + std::to_string(GetParam().number);
    // The controller's own connection is the notification's sender, which is what makes the
    // controller treat it as its transport's status.
    platform::NotificationCenter::defaultCenter().post(
        QBXConnectionNotificationStatusDidChange, controller->networkConnection().get(),
        Dictionary{{QBXConnectionNotificationStatusNumber, GetParam().number},
                   {QBXConnectionNotificationStatusString, text}});

    EXPECT_EQ(entry->value(PreferenceKeys::connectionStatusText), Value(text));
    EXPECT_EQ(entry->value(PreferenceKeys::connectionStatus), GetParam().kept ? Value(GetParam().number) : Value());
}

// -2, -1 and 1 end up in the entry; 0, -4 and -5 leave it without a status, though their text is
// still copied.
INSTANTIATE_TEST_SUITE_P(Rows, StatusMirrorTest,
                         testing::Values(StatusCase{-2, true}, StatusCase{-1, true}, StatusCase{1, true},
                                         StatusCase{0, false}, StatusCase{-4, false}, StatusCase{-5, false}));

// A second connection to the same address posts its own status, and the entry gets no text, so the
// controller mirrors only its own connection.
TEST_F(ControllerWithoutServerTest, AnotherTransportsStatusIsNotMirrored) {
    const std::shared_ptr<ConnectionController> controller = makeController(loopbackHostSettings("quiet", 5999));
    ASSERT_TRUE(controller);
    const std::unique_ptr<NetworkConnection> other = NetworkConnection::withHosts({"127.0.0.1"}, 5999);
    other->updateStatus(ConnectionStatus::trying, "someone else's");
    EXPECT_FALSE(entry->contains(PreferenceKeys::connectionStatusText));
}

TEST_F(ControllerWithoutServerTest, TheCleanUpMarksTheEntryClosedAndLeavesTheRecord) {
    // Counting relative to the starting value keeps controllers left alive elsewhere from
    // affecting the check.
    const std::size_t before = LiveConnectionControllers::count();
    std::shared_ptr<ConnectionController> controller = makeController(loopbackHostSettings("quiet", 5999));
    ASSERT_TRUE(controller);
    EXPECT_EQ(LiveConnectionControllers::count(), before + 1);
    entry->setValue(PreferenceKeys::connectionStatus, -2);

    // Dropping the test's pointer must end the controller: the count goes back down, and the entry
    // is left with the closed text and no status number.
    controller.reset();
    EXPECT_EQ(entry->value(PreferenceKeys::connectionStatusText), Value(ConnectionController::closedText));
    EXPECT_FALSE(entry->contains(PreferenceKeys::connectionStatus));
    EXPECT_EQ(LiveConnectionControllers::count(), before);
}

// name only labels the row when printed; settings are what create is given and must refuse.
struct UnmadeCase {
    const char* name;
    Dictionary settings;
};

void PrintTo(const UnmadeCase& value, std::ostream* out) { *out << value.name; }

class UnmadeControllerTest : public ControllerWithoutServerTest, public testing::WithParamInterface<UnmadeCase> {};

// Even a refused controller writes the closed text into the entry, and it never appears in the
// live count.
TEST_P(UnmadeControllerTest, GivesNoneAndLeavesTheEntryClosed) {
    const std::size_t before = LiveConnectionControllers::count();
    EXPECT_FALSE(makeController(GetParam().settings));
    EXPECT_EQ(entry->value(PreferenceKeys::connectionStatusText), Value(ConnectionController::closedText));
    EXPECT_EQ(LiveConnectionControllers::count(), before);
}

// One row has no address key at all, the other only blanks and a comma, so splitting leaves no
// address; rows are named by index.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnmadeControllerTest,
    testing::Values(UnmadeCase{"no addresses", {{PreferenceKeys::hostName, "quiet"}, {PreferenceKeys::portNumber, 1}}},
                    UnmadeCase{"no usable address", {{PreferenceKeys::hostName, "quiet"}, {PreferenceKeys::networkAddresses, " , "}}}),
    [](const testing::TestParamInfo<UnmadeCase>& info) { return std::to_string(info.index); });

// ---- the destination of a reverse connection's logins -----------------------------------------

struct DestinationCase {
    // peer is the address of whoever connected, std::nullopt for a connection made here; asked is
    // the destination the engine asks logins for; passedOn is what the application must receive.
    const char* name;
    std::optional<std::string> peer;
    CredentialsDestination asked;
    CredentialsDestination passedOn;
};

void PrintTo(const DestinationCase& value, std::ostream* out) { *out << value.name; }

class ReverseDestinationTest : public testing::TestWithParam<DestinationCase> {};

// The recording application answers with nothing, so the call returns false, but exactly one
// request must reach it, with the peer replacing the addresses while the port and item name pass
// through.
TEST_P(ReverseDestinationTest, NamesThePeerThatConnectedAndKeepsThePort) {
    RecordingEngineApplication program;
    ConnectionEngineApplication forwarder(program, GetParam().peer);
    EXPECT_FALSE(forwarder.credentialsForItem("office", std::nullopt, {}, false, GetParam().asked));
    ASSERT_EQ(program.requests().size(), 1U);
    EXPECT_EQ(program.requests()[0].destination.networkAddresses, GetParam().passedOn.networkAddresses);
    EXPECT_EQ(program.requests()[0].destination.portNumber, GetParam().passedOn.portNumber);
    EXPECT_EQ(program.requests()[0].itemName, "office");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReverseDestinationTest,
    testing::Values(DestinationCase{"a connection made here", std::nullopt, {"office.example", 5901}, {"office.example", 5901}},
                    DestinationCase{"a reverse connection", "192.0.2.44", {"10.1.1.1,office", 5901}, {"192.0.2.44", 5901}},
                    DestinationCase{"a reverse peer without an address", "", {"10.1.1.1", 5900}, {"", 5900}}),
    [](const testing::TestParamInfo<DestinationCase>& info) { return std::to_string(info.index); });

// An accepted socket's peer, as a reverse connection sees it.
std::optional<std::string> peerOfAcceptedConnection(int family, const char* listenAddress, const char* connectAddress) {
    using platform::testpeers::UniqueFd;
    UniqueFd listener(::socket(family, SOCK_STREAM, 0));
    // The zeroed address leaves the port at 0, so bind lets the system choose a free port, read
    // back below by getsockname.
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto& ipv4 = reinterpret_cast<sockaddr_in&>(address);
        ipv4.sin_family = AF_INET;
        ::inet_pton(AF_INET, listenAddress, &ipv4.sin_addr);
        length = sizeof ipv4;
    } else {
        // With IPV6_V6ONLY off, a listener on "::" also takes IPv4 clients, which then arrive as
        // mapped addresses; the second check in PeerAddressTest needs that.
        const int no = 0;
        ::setsockopt(listener.get(), IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        auto& ipv6 = reinterpret_cast<sockaddr_in6&>(address);
        ipv6.sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, listenAddress, &ipv6.sin6_addr);
        length = sizeof ipv6;
    }
    // Failing here throws, so a host without the address family fails the test rather than
    // connecting nowhere.
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener.get(), 1) != 0)
        throw std::runtime_error("no listener");
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length);
    const std::uint16_t port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in&>(address).sin_port
                                                       : reinterpret_cast<sockaddr_in6&>(address).sin6_port);

    // A colon marks an IPv6 literal; anything else is treated as IPv4.
    const bool ipv4Peer = std::string(connectAddress).find(':') == std::string::npos;
    UniqueFd client(::socket(ipv4Peer ? AF_INET : AF_INET6, SOCK_STREAM, 0));
    sockaddr_storage target{};
    socklen_t targetLength = 0;
    if (ipv4Peer) {
        auto& ipv4 = reinterpret_cast<sockaddr_in&>(target);
        ipv4.sin_family = AF_INET;
        ipv4.sin_port = htons(port);
        ::inet_pton(AF_INET, connectAddress, &ipv4.sin_addr);
        targetLength = sizeof ipv4;
    } else {
        auto& ipv6 = reinterpret_cast<sockaddr_in6&>(target);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_port = htons(port);
        ::inet_pton(AF_INET6, connectAddress, &ipv6.sin6_addr);
        targetLength = sizeof ipv6;
    }
    // The connect completes into the listen backlog of 1 before accept runs, so one thread is
    // enough for both ends.
    if (::connect(client.get(), reinterpret_cast<sockaddr*>(&target), targetLength) != 0)
        throw std::runtime_error("no connection");
    // The accepted socket is the server side that a reverse connection would hold; all three
    // descriptors close when their UniqueFd goes out of scope.
    const UniqueFd accepted(::accept(listener.get(), nullptr, nullptr));
    return ConnectionEngineApplication::peerAddressOf(accepted.get());
}

TEST(PeerAddressTest, IsNumericWithMappedAddressesAsPlainIpv4) {
    EXPECT_EQ(peerOfAcceptedConnection(AF_INET, "127.0.0.1", "127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(peerOfAcceptedConnection(AF_INET6, "::", "127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(peerOfAcceptedConnection(AF_INET6, "::1", "::1"), "::1");
    EXPECT_EQ(ConnectionEngineApplication::peerAddressOf(-1), std::nullopt);
}

}  // namespace
}  // namespace teleskiff
