#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::testpeers {

// A TCP port on 127.0.0.1 that was free a moment ago: drawn at random below the kernel's range of
// ports for outgoing connections, bound, read back, closed.
// For peers that must be told their port on the command line.
std::uint16_t freeLoopbackPort();

// `count` distinct such ports; all are held at once before any is released, so none repeats.
std::vector<std::uint16_t> freeLoopbackPorts(std::size_t count);

}  // namespace platform::testpeers
