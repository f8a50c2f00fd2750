#pragma once

#include "OwnedSocket.h"
#include "SocketAddress.h"

#include <chrono>
#include <cstddef>

namespace teleskiff {

// Waiting on non-blocking sockets up to a point in time. The steady clock keeps a wall-clock
// step from stretching or cutting a connection attempt.
using Deadline = std::chrono::steady_clock::time_point;

// Milliseconds left until the deadline, for poll(): 0 once it has passed.
int millisecondsUntil(Deadline deadline);

// Polls `fd` for `events` (POLLIN, POLLOUT) until it is ready, fails or the deadline passes;
// retries on EINTR. True when one of the events, or an error or hang-up, was reported: the
// caller's next call on the socket tells which.
bool waitForSocket(int fd, short events, Deadline deadline);

// A non-blocking TCP socket connected to `address` before the deadline; invalid when the
// connection is refused, fails, or is not made in time, with errno saying why.
OwnedSocket connectBefore(const SocketAddress& address, Deadline deadline);

// All `size` bytes sent, or received, before the deadline on a non-blocking socket. Sends never
// raise SIGPIPE.
bool sendAllBefore(int fd, const void* data, std::size_t size, Deadline deadline);
bool receiveAllBefore(int fd, void* buffer, std::size_t size, Deadline deadline);

}  // namespace teleskiff
