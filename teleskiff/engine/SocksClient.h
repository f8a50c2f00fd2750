#pragma once

#include "SocketDeadline.h"
#include "SocksProxy.h"

#include <cstdint>
#include <vector>

namespace teleskiff {

// The client side of SOCKS version 5 (RFC 1928) with user and password authentication
// (RFC 1929): asks a proxy to connect on to a destination. After a successful negotiation the
// socket carries the destination's bytes as if connected to it directly.
class SocksClient {
public:
    explicit SocksClient(SocksProxy proxy);

    // Over `fd`, a non-blocking socket connected to the proxy, asks for a connection to `target`
    // (sent as an address, never as a name). True once the proxy reports the connection made;
    // false when the proxy refuses, the credentials are turned down or the deadline passes.
    bool connectThrough(int fd, const SocketAddress& target, Deadline deadline);

private:
    bool chooseMethod(int fd, Deadline deadline, std::uint8_t& method);
    bool authenticate(int fd, Deadline deadline);
    bool requestConnection(int fd, const SocketAddress& target, Deadline deadline);
    bool skipBoundAddress(int fd, std::uint8_t addressType, Deadline deadline);
    static std::vector<std::uint8_t> connectRequest(const SocketAddress& target);

    SocksProxy proxy_;
};

}  // namespace teleskiff
