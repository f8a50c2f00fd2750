/*
 * Builds socket addresses from getaddrinfo results or from a copied sockaddr, and reads their
 * fields back. Both lookups go through lookUp, which keeps only the IPv4 and IPv6 TCP entries, in
 * the resolver's order. Each accessor checks the family before viewing the shared sockaddr_storage
 * as that family's structure.
 */
#include "SocketAddress.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace teleskiff {

namespace {

const sockaddr_in& asIPv4(const sockaddr_storage& storage) {
    return reinterpret_cast<const sockaddr_in&>(storage);
}

const sockaddr_in6& asIPv6(const sockaddr_storage& storage) {
    return reinterpret_cast<const sockaddr_in6&>(storage);
}

void appendBytes(std::string& out, const void* bytes, std::size_t count) {
    out.append(static_cast<const char*>(bytes), count);
}

}  // namespace

SocketAddress::SocketAddress(const sockaddr* address, socklen_t length)
    : length_(std::min<socklen_t>(length, sizeof storage_)) {
    std::memcpy(&storage_, address, length_);
}

std::optional<SocketAddress> SocketAddress::fromLiteral(const std::string& literal, std::uint16_t port) {
    // AI_NUMERICHOST makes getaddrinfo reject anything but a literal, without any name lookup.
    // When there are several results, the first is kept.
    auto found = lookUp(literal, port, AI_NUMERICHOST);
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::vector<SocketAddress> SocketAddress::resolve(const std::string& hostName, std::uint16_t port) {
    return lookUp(hostName, port, 0);
}

// No AI_ADDRCONFIG: on a machine whose only interface is loopback it would hide every address,
// loopback ones included.
std::vector<SocketAddress> SocketAddress::lookUp(const std::string& host, std::uint16_t port, int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // The port goes in as decimal text, and AI_NUMERICSERV keeps getaddrinfo from looking it up as
    // a service name.
    hints.ai_flags = flags | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    // Any resolver error gives an empty list, the same result as a name with no usable address.
    // The unique_ptr below frees the list on every return.
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return {};
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(list, &::freeaddrinfo);
    std::vector<SocketAddress> addresses;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET || entry->ai_family == AF_INET6) {
            addresses.emplace_back(entry->ai_addr, entry->ai_addrlen);
        }
    }
    return addresses;
}

std::uint16_t SocketAddress::port() const {
    if (family() == AF_INET) return ntohs(asIPv4(storage_).sin_port);
    if (family() == AF_INET6) return ntohs(asIPv6(storage_).sin6_port);
    return 0;
}

bool SocketAddress::isLoopback() const {
    // After conversion to host order the first octet sits in the top byte, so any 127.x.y.z
    // matches.
    if (family() == AF_INET) return (ntohl(asIPv4(storage_).sin_addr.s_addr) >> 24) == 127;
    if (family() != AF_INET6) return false;
    const in6_addr& address = asIPv6(storage_).sin6_addr;
    // In a mapped address ::ffff:a.b.c.d, byte 12 holds a, the IPv4 address's first octet.
    return IN6_IS_ADDR_LOOPBACK(&address) || (IN6_IS_ADDR_V4MAPPED(&address) && address.s6_addr[12] == 127);
}

const in6_addr* SocketAddress::ipv6Address() const {
    return family() == AF_INET6 ? &asIPv6(storage_).sin6_addr : nullptr;
}

std::string SocketAddress::identity() const {
    std::string bytes;
    // The family goes in as two bytes in host order, while ports and addresses go in as stored, in
    // network order. Padding such as sin_zero is left out, so it cannot make equal destinations
    // differ.
    const auto family = static_cast<std::uint16_t>(storage_.ss_family);
    appendBytes(bytes, &family, sizeof family);
    if (family == AF_INET) {
        const sockaddr_in& address = asIPv4(storage_);
        appendBytes(bytes, &address.sin_port, sizeof address.sin_port);
        appendBytes(bytes, &address.sin_addr, sizeof address.sin_addr);
    } else if (family == AF_INET6) {
        const sockaddr_in6& address = asIPv6(storage_);
        appendBytes(bytes, &address.sin6_port, sizeof address.sin6_port);
        appendBytes(bytes, &address.sin6_addr, sizeof address.sin6_addr);
        appendBytes(bytes, &address.sin6_scope_id, sizeof address.sin6_scope_id);
    } else {
        // Other families compare by their raw stored bytes.
        appendBytes(bytes, &storage_, length_);
    }
    return bytes;
}

std::string SocketAddress::numericText() const {
    // The buffer is zero-filled, so a failed inet_ntop yields empty text.
    char text[INET6_ADDRSTRLEN] = {};
    if (family() == AF_INET) {
        ::inet_ntop(AF_INET, &asIPv4(storage_).sin_addr, text, sizeof text);
        return text;
    }
    if (family() == AF_INET6) {
        const sockaddr_in6& address = asIPv6(storage_);
        ::inet_ntop(AF_INET6, &address.sin6_addr, text, sizeof text);
        std::string result = text;
        if (address.sin6_scope_id != 0) result += "%" + std::to_string(address.sin6_scope_id);
        return result;
    }
    return "family " + std::to_string(family());
}

}  // namespace teleskiff
