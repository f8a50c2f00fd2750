#pragma once

#include "UniqueFd.h"

#include <cstdint>

namespace platform::testpeers {

// A TCP socket (close-on-exec) bound to 127.0.0.1:port; port 0 lets the kernel choose.
UniqueFd bindLoopbackSocket(std::uint16_t port);

// The port a bound socket ended up on.
std::uint16_t boundPort(int socketFd);

}  // namespace platform::testpeers
