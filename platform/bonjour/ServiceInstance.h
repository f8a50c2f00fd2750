#pragma once

#include "IpProtocol.h"
#include "ServiceName.h"

#include <compare>

namespace platform::bonjour {

// One announcement of a service: the daemon reports a service once per network interface and
// IP protocol it was seen on.
struct ServiceInstance {
    ServiceName service;
    int interfaceIndex = 0;
    IpProtocol protocol = IpProtocol::IPv4;

    friend auto operator<=>(const ServiceInstance&, const ServiceInstance&) = default;
};

}  // namespace platform::bonjour
