#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::bonjour {

// One socket address a service resolved to.
struct ResolvedAddress {
    int family = 0;                   // AF_INET or AF_INET6
    std::vector<std::uint8_t> bytes;  // the address in network order: 4 bytes, or 16
    std::uint16_t port = 0;
    // The interface a link-local IPv6 address is reached through ("eth0"); empty for every
    // other address, which needs none.
    std::string interfaceName;

    friend auto operator<=>(const ResolvedAddress&, const ResolvedAddress&) = default;
};

}  // namespace platform::bonjour
