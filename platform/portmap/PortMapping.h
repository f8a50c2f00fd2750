#pragma once

#include <cstdint>

namespace platform::portmap {

// The values are the ones the port mapper's callers know them by.
enum class TransportProtocol { udp = 1, tcp = 2 };

// One port the router is asked to forward to this host: the request, and what the router made
// of it.
struct PortMapping {
    enum class Status { unmapped = 0, trying = 1, mapped = 2 };

    std::uint16_t localPort = 0;
    std::uint16_t desiredExternalPort = 0;
    TransportProtocol transportProtocol = TransportProtocol::tcp;
    Status mappingStatus = Status::unmapped;
    // The router's port, once mapped; it may differ from the desired one.
    std::uint16_t externalPort = 0;

    // Two mappings that ask for the same are one mapping, whatever their state.
    bool asksForTheSameAs(const PortMapping& other) const {
        return localPort == other.localPort && desiredExternalPort == other.desiredExternalPort &&
               transportProtocol == other.transportProtocol;
    }
};

}  // namespace platform::portmap
