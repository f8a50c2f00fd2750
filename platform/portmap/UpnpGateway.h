#pragma once

#include "MappingFailure.h"
#include "PortMapping.h"

#include <miniupnpc/miniupnpc.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::portmap {

// A UPnP Internet gateway device on the local network, through miniupnpc. The search waits for
// answers for the whole of its time (miniupnpc's own way), and looks for one device type only,
// since each further type would cost that time again. The other calls are miniupnpc's HTTP
// requests with its own time-outs. Worker thread only.
class UpnpGateway {
public:
    struct Discovery {
        // Null when no connected gateway answered.
        std::unique_ptr<UpnpGateway> gateway;
        // Without a gateway: gatewayRefused when one answered that has no outside connection
        // (it could map nothing), else noGatewayAnswered.
        MappingFailure failure = MappingFailure::none;
    };

    static Discovery discover(std::chrono::milliseconds searchTime);
    ~UpnpGateway();
    UpnpGateway(const UpnpGateway&) = delete;
    UpnpGateway& operator=(const UpnpGateway&) = delete;

    std::optional<std::string> externalIPAddress() const;
    // Forwards `externalPort` to this host's `localPort` for `lease` seconds (0: until
    // removed); the external port, or nothing when the gateway refuses.
    std::optional<std::uint16_t> map(TransportProtocol protocol, std::uint16_t localPort, std::uint16_t externalPort,
                                     std::uint32_t lease);
    bool unmap(TransportProtocol protocol, std::uint16_t externalPort) const;

    // Why the last map() got no port: gatewayRefused when the device answered with an error,
    // noGatewayAnswered when no answer came; none after a success.
    MappingFailure failure() const noexcept { return failure_; }

private:
    UpnpGateway() = default;

    UPNPUrls urls_{};
    IGDdatas data_{};
    std::string lanAddress_;
    MappingFailure failure_ = MappingFailure::none;
};

}  // namespace platform::portmap
