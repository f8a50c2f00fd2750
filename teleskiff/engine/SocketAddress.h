#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace teleskiff {

// One TCP destination: an IPv4 or IPv6 socket address with its port and, for IPv6, its scope
// (the interface a link-local address is reached through).
class SocketAddress {
public:
    SocketAddress() = default;
    // Copies at most sizeof(sockaddr_storage) bytes.
    SocketAddress(const sockaddr* address, socklen_t length);

    // A numeric IPv4 or IPv6 literal, the latter with an optional "%interface" (name or index).
    // Nothing when it is no literal or names no interface of this machine.
    static std::optional<SocketAddress> fromLiteral(const std::string& literal, std::uint16_t port);

    // Every TCP address the resolver gives for a host name, in its order, scopes kept. Empty when
    // the name does not resolve.
    static std::vector<SocketAddress> resolve(const std::string& hostName, std::uint16_t port);

    int family() const { return storage_.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage_); }
    socklen_t length() const { return length_; }
    std::uint16_t port() const;

    // 127.0.0.0/8, ::1, and 127/8 mapped into IPv6.
    bool isLoopback() const;
    // The IPv6 address, or null for any other family.
    const in6_addr* ipv6Address() const;

    // The bytes that make two addresses one destination (family, port, address, scope), so each
    // destination is tried once whatever names led to it.
    std::string identity() const;

    // Numeric text for log lines: "192.0.2.1", "fe80::1%2", "family 1" for others.
    std::string numericText() const;

private:
    static std::vector<SocketAddress> lookUp(const std::string& host, std::uint16_t port, int flags);

    sockaddr_storage storage_{};
    socklen_t length_ = 0;
};

}  // namespace teleskiff
