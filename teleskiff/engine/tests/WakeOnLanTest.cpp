/*
 * Checks the Wake-on-LAN helpers with table-driven cases. It covers recovering a hardware address
 * from a modified EUI-64 IPv6 interface identifier, deciding which addresses call for a wake-up,
 * and the layout of the magic packet.
 */
#include "WakeOnLan.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace teleskiff {
namespace {

// Parses an IPv6 literal; text that fails to parse fails the test and returns the zero-initialised
// address.
in6_addr ipv6(const char* text) {
    in6_addr address{};
    EXPECT_EQ(::inet_pton(AF_INET6, text, &address), 1) << text;
    return address;
}

struct HardwareAddressCase {
    const char* address;
    WakeOnLan::HardwareAddress expected;
};

// Lets gtest name each case by its address text instead of printing raw bytes.
void PrintTo(const HardwareAddressCase& testCase, std::ostream* stream) {
    *stream << testCase.address;
}

class WakeOnLanHardwareAddressTest : public testing::TestWithParam<HardwareAddressCase> {};

TEST_P(WakeOnLanHardwareAddressTest, UndoesTheModifiedEui64Mapping) {
    EXPECT_EQ(WakeOnLan::hardwareAddress(ipv6(GetParam().address)), GetParam().expected);
}

// Undoing the mapping drops the ff:fe in the middle and flips bit 0x02 of the first byte: 02
// becomes 00, 1e becomes 1c, a8 becomes aa.
INSTANTIATE_TEST_SUITE_P(Cases, WakeOnLanHardwareAddressTest,
                         testing::Values(HardwareAddressCase{"fe80::0211:22ff:fe33:4455", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
                                         HardwareAddressCase{"fe80::1e11:22ff:fe33:4455", {0x1c, 0x11, 0x22, 0x33, 0x44, 0x55}},
                                         HardwareAddressCase{"fe80::a8de:a5ff:fe1f:abd1", {0xaa, 0xde, 0xa5, 0x1f, 0xab, 0xd1}}));

struct CandidateCase {
    const char* address;
    bool wake;
};

void PrintTo(const CandidateCase& testCase, std::ostream* stream) {
    *stream << testCase.address;
}

class WakeOnLanCandidateTest : public testing::TestWithParam<CandidateCase> {};

TEST_P(WakeOnLanCandidateTest, WakesOnlyLinkLocalWithHardwareDerivedIdentifier) {
    EXPECT_EQ(WakeOnLan::addressCallsForWakeUp(ipv6(GetParam().address)), GetParam().wake) << GetParam().address;
}

// Only the first row is link-local with an ff:fe identifier. The next two lack that pattern
// (fe80::1, and fe:ff in swapped order), and the last two are not link-local (fec0:: and
// 2001:db8::).
INSTANTIATE_TEST_SUITE_P(Cases, WakeOnLanCandidateTest,
                         testing::Values(CandidateCase{"fe80::211:22ff:fe33:4455", true},
                                         CandidateCase{"fe80::1", false},
                                         CandidateCase{"fe80::211:22fe:ff33:4455", false},
                                         CandidateCase{"fec0::211:22ff:fe33:4455", false},
                                         CandidateCase{"2001:db8::211:22ff:fe33:4455", false}));

TEST(WakeOnLanTest, MagicPacketIsSyncStreamThenSixteenCopies) {
    const WakeOnLan::HardwareAddress target{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    const WakeOnLan::Packet packet = WakeOnLan::magicPacket(target);

    // Six 0xff bytes plus sixteen copies of the six-byte address: 6 + 16 × 6 = 102.
    ASSERT_EQ(packet.size(), 102u);
    EXPECT_TRUE(std::all_of(packet.begin(), packet.begin() + 6, [](std::uint8_t byte) { return byte == 0xff; }));
    for (std::size_t copy = 0; copy < 16; ++copy) {
        EXPECT_TRUE(std::equal(target.begin(), target.end(), packet.begin() + 6 + 6 * copy)) << "copy " << copy;
    }
}

}  // namespace
}  // namespace teleskiff
