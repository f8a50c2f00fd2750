#pragma once

#include "OwnedSocket.h"

#include <netinet/in.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace teleskiff {

// The Wake-on-LAN magic packet for a machine known by an IPv6 link-local address whose
// interface identifier was made from its hardware address (modified EUI-64: ff:fe in the middle).
class WakeOnLan {
public:
    using HardwareAddress = std::array<std::uint8_t, 6>;
    static constexpr std::size_t packetSize = 102;
    static constexpr std::uint16_t port = 9;
    using Packet = std::array<std::uint8_t, packetSize>;

    // fe80::/16 with 0xff 0xfe in bytes 11 and 12.
    static bool addressCallsForWakeUp(const in6_addr& address);
    // Undoes the modified EUI-64 mapping: byte 8 with its universal/local bit turned back, then
    // bytes 9, 10, 13, 14, 15.
    static HardwareAddress hardwareAddress(const in6_addr& address);
    // Six bytes 0xff, then the hardware address sixteen times.
    static Packet magicPacket(const HardwareAddress& target);

    // An IPv4 datagram socket allowed to broadcast; not ready when either step is refused.
    WakeOnLan();
    bool isReady() const { return socket_.valid(); }
    // Broadcasts the magic packet to 255.255.255.255, UDP port 9: the bytes sent, or -1.
    ssize_t send(const HardwareAddress& target);

private:
    OwnedSocket socket_;
};

}  // namespace teleskiff
