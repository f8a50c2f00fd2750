/*
 * Checks that HostString::trialOrder pulls the first run of host characters out of each string and
 * puts IPv4 literals first, then IPv6, then names, each group in input order. It also checks how
 * kindOf sorts single strings into those kinds. NetworkConnection::withHosts applies the same
 * order, gives null when no host remains, and builds a client record that starts unconnected with
 * no handles and the connection's own write queue.
 */
#include "HostString.h"
#include "NetworkConnection.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using Hosts = std::vector<std::string>;

struct TrialOrderCase {
    const char* name;
    Hosts input;
    Hosts expected;
};

// Lets gtest print a case by its name.
void PrintTo(const TrialOrderCase& c, std::ostream* out) { *out << c.name; }

class HostTrialOrderTest : public testing::TestWithParam<TrialOrderCase> {};

TEST_P(HostTrialOrderTest, PutsIPv4ThenIPv6ThenNames) {
    EXPECT_EQ(HostString::trialOrder(GetParam().input), GetParam().expected);
}

// A leading space or foreign characters before a host are skipped, and a string with no host
// characters is dropped. A port suffix keeps a string among the names, even after an IPv4 address.
// A percent sign with no scope after it makes an IPv6 literal a name, sorted after "::1".
INSTANTIATE_TEST_SUITE_P(
    Cases, HostTrialOrderTest,
    testing::Values(
        TrialOrderCase{"GroupsKeepInputOrder",
                       {" 10.0.0.2", "fe80::1", "server.local", "10.0.0.1"},
                       {"10.0.0.2", "10.0.0.1", "fe80::1", "server.local"}},
        TrialOrderCase{"TextAfterTheFirstRunIsIgnored", {"10.0.0.1 word"}, {"10.0.0.1"}},
        TrialOrderCase{"LeadingForeignCharactersAreSkipped", {"(*) host-a"}, {"host-a"}},
        TrialOrderCase{"StringWithoutHostCharactersIsDropped", {"(*)", "10.0.0.3"}, {"10.0.0.3"}},
        TrialOrderCase{"PortSuffixStaysPartOfAName", {"myhost:5901"}, {"myhost:5901"}},
        TrialOrderCase{"ScopedLinkLocalCountsAsIPv6", {"fe80::1%eth0", "name", "10.1.1.1"},
                       {"10.1.1.1", "fe80::1%eth0", "name"}},
        TrialOrderCase{"EmptyScopeIsNoLiteral", {"fe80::1%", "::1"}, {"::1", "fe80::1%"}},
        TrialOrderCase{"IPv4WithPortIsAName", {"10.0.0.1:5900", "10.0.0.9"}, {"10.0.0.9", "10.0.0.1:5900"}}),
    [](const testing::TestParamInfo<TrialOrderCase>& info) { return std::string(info.param.name); });

struct KindCase {
    const char* host;
    HostString::Kind kind;
};

class HostKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(HostKindTest, ClassifiesLikeTheAddressParser) {
    EXPECT_EQ(HostString::kindOf(GetParam().host), GetParam().kind) << GetParam().host;
}

// Only four dotted parts, each in range, make IPv4; three parts or 256 make a name. An IPv6
// literal may carry a scope after a percent sign.
INSTANTIATE_TEST_SUITE_P(Cases, HostKindTest,
                         testing::Values(KindCase{"192.0.2.1", HostString::Kind::IPv4Literal},
                                         KindCase{"192.0.2", HostString::Kind::HostName},
                                         KindCase{"256.0.0.1", HostString::Kind::HostName},
                                         KindCase{"::1", HostString::Kind::IPv6Literal},
                                         KindCase{"fe80::211:22ff:fe33:4455%lo", HostString::Kind::IPv6Literal},
                                         KindCase{"fe80::zz", HostString::Kind::HostName},
                                         KindCase{"localhost", HostString::Kind::HostName}));

// With no host left after extraction, or no strings at all, there is nothing to try and no
// transport.
TEST(NetworkConnectionHostsTest, ListWithoutAnyHostMakesNoTransport) {
    EXPECT_EQ(NetworkConnection::withHosts({"(*)", " ", ""}, 5900), nullptr);
    EXPECT_EQ(NetworkConnection::withHosts({}, 5900), nullptr);
}

TEST(NetworkConnectionHostsTest, TransportKeepsTheTrialOrderAndStartsUnconnected) {
    const auto connection = NetworkConnection::withHosts({"server.local", "(*)", " 10.0.0.2"}, 5900);
    ASSERT_NE(connection, nullptr);
    // "(*)" is dropped and the leading space trimmed, with the IPv4 address moved ahead of the
    // name.
    EXPECT_EQ(connection->hostNames(), (Hosts{"10.0.0.2", "server.local"}));
    client* record = connection->clientstruct();
    // The record starts not started, with -1 for both handles, no read stream, and the transport's
    // own non-null write queue.
    EXPECT_EQ(record->connectionstatus.load(), ConnectionStatus::notStarted);
    EXPECT_EQ(record->connectionreadhandle, -1);
    EXPECT_EQ(record->connectionwritehandle, -1);
    EXPECT_EQ(record->readStream, nullptr);
    EXPECT_EQ(record->connectionWriteQueue, connection->writeQueue());
    EXPECT_NE(record->connectionWriteQueue, nullptr);
}

}  // namespace
}  // namespace teleskiff
