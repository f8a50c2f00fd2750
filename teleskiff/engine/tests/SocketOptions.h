#pragma once

namespace teleskiff {

// Whether Nagle's algorithm is off on a TCP socket (TCP_NODELAY set); false for any other
// descriptor.
bool tcpNoDelayIsOn(int fd);

}  // namespace teleskiff
