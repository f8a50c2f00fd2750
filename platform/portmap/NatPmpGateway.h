#pragma once

#include "MappingFailure.h"
#include "PortMapping.h"
#include "WakeUpSignal.h"

#include <natpmp.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform::portmap {

// NAT-PMP with one gateway: the routing table's default route unless one is given. libnatpmp
// would go on retrying for about two minutes; here a request gets `patience` and no more, and
// it is given up as soon as the interruption says so. Worker thread only.
class NatPmpGateway {
public:
    static constexpr std::chrono::milliseconds patience{1000};

    // A request is given up once `asked` says so; raising `wakeUp` makes a wait look at once.
    struct Interruption {
        WakeUpSignal& wakeUp;
        std::function<bool()> asked;
    };

    struct Granted {
        std::uint16_t externalPort = 0;
        std::uint32_t lifetime = 0;  // seconds
    };

    // `gateway`: a dotted IPv4 address, or empty for the default route's.
    explicit NatPmpGateway(const std::string& gateway);
    ~NatPmpGateway();
    NatPmpGateway(const NatPmpGateway&) = delete;
    NatPmpGateway& operator=(const NatPmpGateway&) = delete;

    // The gateway's public address in dotted form; nothing when it does not answer.
    std::optional<std::string> publicAddress(const Interruption& interruption);
    std::optional<Granted> map(TransportProtocol protocol, std::uint16_t localPort, std::uint16_t externalPort,
                               std::uint32_t lifetime, const Interruption& interruption);
    // A lifetime of 0 takes the mapping of the local port away.
    bool unmap(TransportProtocol protocol, std::uint16_t localPort, const Interruption& interruption);

    // Why the last request got nothing (noDefaultRoute from the start when the routing table
    // names no gateway); none after a request that got its answer.
    MappingFailure failure() const noexcept { return failure_; }

private:
    std::optional<natpmpresp_t> awaitResponse(int sent, std::uint16_t expectedType, const Interruption& interruption);

    natpmp_t handle_{};
    bool open_ = false;
    MappingFailure failure_ = MappingFailure::none;
};

}  // namespace platform::portmap
