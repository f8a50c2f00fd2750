#pragma once

namespace platform::portmap {

// Why a round of work left a port unmapped. The later a value, the more it tells: where two
// steps of a round failed differently, the round reports the later value of the two.
enum class MappingFailure {
    none = 0,
    // Nothing answered: no router on the default route's address, or none that speaks NAT-PMP
    // or UPnP.
    noGatewayAnswered,
    // The host has no default route, so there is no router to ask (the network is not up).
    noDefaultRoute,
    // A router answered and declined the port (taken, not allowed, no outside address).
    gatewayRefused,
};

}  // namespace platform::portmap
