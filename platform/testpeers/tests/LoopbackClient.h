#pragma once

#include "UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::testpeers {

// A blocking TCP connection to 127.0.0.1:port (5 s receive timeout); invalid with `error`
// set to errno when it fails.
UniqueFd connectToLoopback(std::uint16_t port, int* error = nullptr);

// Up to `count` bytes: fewer only if the peer closes or the receive timeout passes.
std::string receiveExactly(int socketFd, std::size_t count);

}  // namespace platform::testpeers
