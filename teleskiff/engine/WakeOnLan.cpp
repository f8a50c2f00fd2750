/*
 * Recovers a hardware address from a modified EUI-64 link-local IPv6 address and broadcasts a
 * Wake-on-LAN magic packet to it over IPv4 UDP. The constructor prepares a broadcast-enabled
 * socket once; send builds a fresh packet on each call and can be repeated on the same object.
 */
#include "WakeOnLan.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace teleskiff {

bool WakeOnLan::addressCallsForWakeUp(const in6_addr& address) {
    const std::uint8_t* bytes = address.s6_addr;
    return bytes[0] == 0xfe && bytes[1] == 0x80 && bytes[11] == 0xff && bytes[12] == 0xfe;
}

WakeOnLan::HardwareAddress WakeOnLan::hardwareAddress(const in6_addr& address) {
    const std::uint8_t* bytes = address.s6_addr;
    // Example: fe80::211:22ff:fe33:4455 has byte 8 = 0x02, which the flip turns into 0x00, giving
    // 00:11:22:33:44:55.
    return {static_cast<std::uint8_t>(bytes[8] ^ 0x02), bytes[9], bytes[10], bytes[13], bytes[14], bytes[15]};
}

WakeOnLan::Packet WakeOnLan::magicPacket(const HardwareAddress& target) {
    Packet packet{};
    std::fill_n(packet.begin(), 6, std::uint8_t{0xff});
    for (std::size_t copy = 0; copy < 16; ++copy) {
        // Copy n starts at offset 6 + 6n, so the last copy ends at 6 + 96 = 102, the packet size.
        std::copy(target.begin(), target.end(), packet.begin() + 6 + copy * target.size());
    }
    return packet;
}

WakeOnLan::WakeOnLan() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    const int on = 1;
    if (socket_.valid() && ::setsockopt(socket_.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        socket_ = OwnedSocket();
    }
}

ssize_t WakeOnLan::send(const HardwareAddress& target) {
    const Packet packet = magicPacket(target);
    sockaddr_in broadcast{};
    broadcast.sin_family = AF_INET;
    broadcast.sin_port = htons(port);
    broadcast.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    for (;;) {
        const ssize_t sent = ::sendto(socket_.get(), packet.data(), packet.size(), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&broadcast), sizeof broadcast);
        // An interrupted send is retried; any other failure returns -1 and leaves errno for the
        // caller.
        if (sent >= 0 || errno != EINTR) return sent;
    }
}

}  // namespace teleskiff
