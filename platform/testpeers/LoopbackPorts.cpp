#include "LoopbackPorts.h"

#include "LoopbackSocket.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace platform::testpeers {

namespace {

// Ports below this are left to services that expect fixed numbers.
constexpr std::uint16_t lowestTestPort = 20000;
// Used when the kernel's ephemeral range cannot be read (Linux's default start).
constexpr std::uint16_t defaultEphemeralStart = 32768;
// Draws before giving up; with thousands of candidates only a machine out of ports gets there.
constexpr int drawsPerPort = 200;

// The kernel hands the ports from here up to outgoing connections, so a port chosen there can be
// taken by any client socket between our check and the peer's bind. Test ports stay below it.
std::uint16_t ephemeralRangeStart() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned first = 0;
    if (range >> first && first > lowestTestPort + 1000u && first <= 65535u) {
        return static_cast<std::uint16_t>(first);
    }
    return defaultEphemeralStart;
}

// Random rather than the kernel's choice: tests running side by side then rarely try the same
// port, where bind(0) tends to hand the same freed port to whoever asks next.
UniqueFd holdRandomFreePort(std::mt19937& random, std::uniform_int_distribution<unsigned>& candidates) {
    for (int draw = 0; draw < drawsPerPort; ++draw) {
        try {
            return bindLoopbackSocket(static_cast<std::uint16_t>(candidates(random)));
        } catch (const std::system_error&) {
            // Taken: draw again.
        }
    }
    throw std::runtime_error("no free loopback port below the ephemeral range");
}

}  // namespace

std::uint16_t freeLoopbackPort() { return freeLoopbackPorts(1).front(); }

std::vector<std::uint16_t> freeLoopbackPorts(std::size_t count) {
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<unsigned> candidates(lowestTestPort, ephemeralRangeStart() - 1u);
    std::vector<UniqueFd> heldSockets;
    std::vector<std::uint16_t> ports;
    for (std::size_t i = 0; i < count; ++i) {
        heldSockets.push_back(holdRandomFreePort(random, candidates));
        ports.push_back(boundPort(heldSockets.back().get()));
    }
    return ports;
}

}  // namespace platform::testpeers
