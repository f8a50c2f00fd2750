/*
 * Deadline-bounded steps on non-blocking sockets. Each operation loops over a system call, and
 * whenever the socket is not ready it waits in waitForSocket with the time that is left. So all
 * the waits of one operation share a single deadline.
 */
#include "SocketDeadline.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace teleskiff {

int millisecondsUntil(Deadline deadline) {
    // Rounds up, so 0.3 ms left gives a 1 ms poll instead of 0, which would spin until the
    // deadline. A passed deadline comes out negative.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Clamping keeps the count inside int and off negatives, which poll would take as waiting
    // forever.
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 24 * 3600 * 1000));
}

bool waitForSocket(int fd, short events, Deadline deadline) {
    for (;;) {
        pollfd waiting{fd, events, 0};
        // The timeout is recomputed on every pass, so a retry after EINTR never extends the
        // deadline.
        const int ready = ::poll(&waiting, 1, millisecondsUntil(deadline));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

OwnedSocket connectBefore(const SocketAddress& address, Deadline deadline) {
    OwnedSocket socket(::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!socket.valid()) return {};
    // A non-blocking connect goes on in the background even when interrupted; poll for its end.
    if (::connect(socket.get(), address.get(), address.length()) != 0 && errno != EINPROGRESS && errno != EINTR) {
        return {};
    }
    if (!waitForSocket(socket.get(), POLLOUT, deadline)) {
        // This overwrites whatever poll left, so a timeout, or a poll failure, is reported as
        // ETIMEDOUT.
        errno = ETIMEDOUT;
        return {};
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return {};
    if (error != 0) {
        // The caller tells the user why: the connection's own error, not the query's.
        errno = error;
        return {};
    }
    // POLLOUT with no pending error can still come before the handshake ends; only a peer
    // address proves the connection stands.
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    if (::getpeername(socket.get(), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) return {};
    return socket;
}

bool sendAllBefore(int fd, const void* data, std::size_t size, Deadline deadline) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a send on a closed connection into an EPIPE error.
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent > 0) {
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitForSocket(fd, POLLOUT, deadline)) return false;
        } else {
            // A zero-byte send or any other error fails; the caller is not told how many bytes
            // already went out.
            return false;
        }
    }
    return true;
}

bool receiveAllBefore(int fd, void* buffer, std::size_t size, Deadline deadline) {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        // A return of 0 means the peer closed the connection, which falls to the final branch and
        // returns false.
        const ssize_t received = ::recv(fd, bytes, size, 0);
        if (received > 0) {
            bytes += received;
            size -= static_cast<std::size_t>(received);
        } else if (received < 0 && errno == EINTR) {
            continue;
        } else if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitForSocket(fd, POLLIN, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace teleskiff
