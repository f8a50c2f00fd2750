#include "LoopbackPorts.h"

#include "LoopbackSocket.h"

namespace platform::testpeers {

std::uint16_t freeLoopbackPort() { return freeLoopbackPorts(1).front(); }

std::vector<std::uint16_t> freeLoopbackPorts(std::size_t count) {
    std::vector<UniqueFd> heldSockets;
    std::vector<std::uint16_t> ports;
    for (std::size_t i = 0; i < count; ++i) {
        heldSockets.push_back(bindLoopbackSocket(0));
        ports.push_back(boundPort(heldSockets.back().get()));
    }
    return ports;
}

}  // namespace platform::testpeers
