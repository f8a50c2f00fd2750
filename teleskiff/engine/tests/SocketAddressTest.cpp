#include "SocketAddress.h"

#include <net/if.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace teleskiff {
namespace {

TEST(SocketAddressTest, LinkLocalLiteralKeepsItsInterfaceAsScope) {
    const auto address = SocketAddress::fromLiteral("fe80::211:22ff:fe33:4455%lo", 5901);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->family(), AF_INET6);
    EXPECT_EQ(address->port(), 5901);
    const auto& ipv6 = *reinterpret_cast<const sockaddr_in6*>(address->get());
    EXPECT_EQ(ipv6.sin6_scope_id, ::if_nametoindex("lo"));
    EXPECT_EQ(address->numericText(), "fe80::211:22ff:fe33:4455%" + std::to_string(::if_nametoindex("lo")));
}

TEST(SocketAddressTest, LiteralsOnlyAndKnownInterfacesOnly) {
    EXPECT_FALSE(SocketAddress::fromLiteral("fe80::1%no-such-interface", 5900));
    EXPECT_FALSE(SocketAddress::fromLiteral("localhost", 5900));
    EXPECT_FALSE(SocketAddress::fromLiteral("10.0.0.1:5900", 5900));
}

TEST(SocketAddressTest, OneDestinationHasOneIdentityWhateverNameLedToIt) {
    const auto literal = SocketAddress::fromLiteral("127.0.0.1", 5900);
    ASSERT_TRUE(literal);
    const auto resolved = SocketAddress::resolve("localhost", 5900);
    EXPECT_TRUE(std::any_of(resolved.begin(), resolved.end(),
                            [&](const SocketAddress& address) { return address.identity() == literal->identity(); }));

    EXPECT_NE(SocketAddress::fromLiteral("127.0.0.1", 5901)->identity(), literal->identity());
    EXPECT_NE(SocketAddress::fromLiteral("fe80::1%lo", 5900)->identity(),
              SocketAddress::fromLiteral("fe80::1", 5900)->identity());
}

struct LoopbackCase {
    const char* literal;
    bool loopback;
};

class SocketAddressLoopbackTest : public testing::TestWithParam<LoopbackCase> {};

TEST_P(SocketAddressLoopbackTest, KnowsLoopbackDestinations) {
    const auto address = SocketAddress::fromLiteral(GetParam().literal, 1080);
    ASSERT_TRUE(address) << GetParam().literal;
    EXPECT_EQ(address->isLoopback(), GetParam().loopback) << GetParam().literal;
}

INSTANTIATE_TEST_SUITE_P(Cases, SocketAddressLoopbackTest,
                         testing::Values(LoopbackCase{"127.0.0.1", true}, LoopbackCase{"127.254.3.9", true},
                                         LoopbackCase{"::1", true}, LoopbackCase{"::ffff:127.0.0.1", true},
                                         LoopbackCase{"128.0.0.1", false}, LoopbackCase{"192.0.2.1", false},
                                         LoopbackCase{"::ffff:192.0.2.1", false}, LoopbackCase{"::2", false}));

}  // namespace
}  // namespace teleskiff
