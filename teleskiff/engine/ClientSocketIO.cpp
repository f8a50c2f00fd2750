/*
 * Carries bytes between the protocol engine and the server for one client record, choosing on
 * every call between the record's TLS channel, when it is set, and the raw socket descriptor.
 * Blocking reads, non-blocking reads, exact-length reads, full and non-blocking writes, and a
 * timed wait all make the same choice, so a caller can mix them on one connection. A socket call
 * interrupted by a signal is repeated in place, and pollReadable recomputes the time left on each
 * retry. listenOnTCPPort stands apart: it touches no record and only opens a listening socket.
 */
#include "ClientSocketIO.h"

#include "TlsChannel.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>

namespace teleskiff {

namespace {

ssize_t receiveOnce(int fd, void* buffer, std::size_t size, int flags) {
    for (;;) {
        const ssize_t received = ::recv(fd, buffer, size, flags);
        // errno is looked at only after a failed call; -1 with any errno other than EINTR goes
        // back to the caller unchanged.
        if (received >= 0 || errno != EINTR) return received;
    }
}

// poll() rather than select(): a descriptor above FD_SETSIZE must not overrun an fd_set.
int pollReadable(int fd, std::chrono::microseconds timeout) {
    if (fd < 0) return -1;
    // A fixed deadline, so a wait broken by signals still ends near the requested time instead of
    // restarting the full time-out on every EINTR.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Rounding up keeps a remainder such as 300 µs from becoming a 0 ms poll that would report
        // a time-out early; a deadline already passed is clamped to 0 below.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        // POLLHUP or POLLERR also count as ready, so the next read returns the end of the stream
        // or the error; POLLNVAL means the descriptor is not open.
        if (ready > 0) return (waiting.revents & POLLNVAL) ? -1 : 1;
        if (ready == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

constexpr int listenBacklog = 5;

}  // namespace

std::int32_t readFromClient(client* record, void* buffer, std::int32_t size) {
    // A negative size fails before any channel or socket is touched.
    if (size < 0) return -1;
    if (record->readStream) return record->readStream->read(buffer, size);
    return static_cast<std::int32_t>(receiveOnce(record->connectionreadhandle, buffer, static_cast<std::size_t>(size), 0));
}

std::optional<std::int32_t> readAvailableFromClient(client* record, void* buffer, std::int32_t size) {
    if (size < 0) return -1;
    if (record->readStream) {
        // A zero wait only checks for decrypted bytes already held; without any, the read that
        // follows could block.
        if (record->readStream->waitForData(std::chrono::microseconds(0)) == 0) return std::nullopt;
        return record->readStream->read(buffer, size);
    }
    // MSG_DONTWAIT applies to this call alone, so the socket stays blocking for readFromClient and
    // readExactlyFromClient.
    const ssize_t received = receiveOnce(record->connectionreadhandle, buffer, static_cast<std::size_t>(size), MSG_DONTWAIT);
    // Only "would block" becomes nothing; other errors pass on as -1 and an ended stream as 0.
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::nullopt;
    return static_cast<std::int32_t>(received);
}

std::optional<std::int32_t> readAvailableFromClient(client* record, const iovec* places, int count) {
    if (count <= 0) return 0;
    if (record->readStream) {
        // The first place's length is clamped because the single-buffer read takes an int32 size.
        const std::size_t size = std::min<std::size_t>(places[0].iov_len, INT32_MAX);
        return readAvailableFromClient(record, places[0].iov_base, static_cast<std::int32_t>(size));
    }
    msghdr message{};
    // msghdr takes a non-const iovec pointer.
    message.msg_iov = const_cast<iovec*>(places);
    message.msg_iovlen = static_cast<std::size_t>(count);
    for (;;) {
        const ssize_t received = ::recvmsg(record->connectionreadhandle, &message, MSG_DONTWAIT);
        // The total over all places can exceed an int32, so it is clamped.
        if (received >= 0) return static_cast<std::int32_t>(std::min<ssize_t>(received, INT32_MAX));
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
        return -1;
    }
}

int readExactlyFromClient(client* record, void* buffer, std::int32_t size) {
    auto* bytes = static_cast<char*>(buffer);
    std::int32_t have = 0;
    while (have < size) {
        const std::int32_t wanted = size - have;
        const std::int32_t got =
            record->readStream
                ? record->readStream->read(bytes + have, wanted)
                : static_cast<std::int32_t>(receiveOnce(record->connectionreadhandle, bytes + have,
                                                        static_cast<std::size_t>(wanted), MSG_WAITALL));
        // End of stream and error both give 0, so the caller cannot tell them apart.
        if (got <= 0) return 0;
        have += got;
    }
    return 1;
}

int writeToClient(client* record, const void* data, std::int32_t size) {
    if (size <= 0) return 1;
    if (record->writeStream) return record->writeStream->writeAll(data, size) ? 1 : -1;
    const auto* bytes = static_cast<const char*>(data);
    std::int32_t sent = 0;
    while (sent < size) {
        const ssize_t written =
            ::send(record->connectionwritehandle, bytes + sent, static_cast<std::size_t>(size - sent), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure, so the loop cannot spin without progress.
        if (written <= 0) return -1;
        sent += static_cast<std::int32_t>(written);
    }
    return 1;
}

std::int32_t writeAvailableToClient(client* record, const void* data, std::int32_t size) {
    if (size <= 0) return 0;
    // The TLS channel is refused here, leaving its writes to writeToClient.
    if (record->writeStream) return -1;
    for (;;) {
        const ssize_t written = ::send(record->connectionwritehandle, data, static_cast<std::size_t>(size),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written >= 0) return static_cast<std::int32_t>(written);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

int waitForClientData(client* record, long seconds, long microseconds) {
    // Both parts add up, e.g. 1 s and 500000 µs wait 1.5 s at most.
    const auto timeout = std::chrono::seconds(seconds) + std::chrono::microseconds(microseconds);
    if (record->readStream) return record->readStream->waitForData(timeout);
    return pollReadable(record->connectionreadhandle, timeout);
}

int listenOnTCPPort(std::uint16_t port) {
    // SOCK_CLOEXEC keeps the descriptor from passing into programs started with exec.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int reuse = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // SO_REUSEADDR lets the port be bound again while old connections on it linger in TIME_WAIT;
    // the first failing step stops the chain.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, listenBacklog) != 0) {
        // close can overwrite errno, so the failing step's errno is saved and put back.
        const int failure = errno;
        ::close(fd);
        errno = failure;
        return -1;
    }
    return fd;
}

}  // namespace teleskiff
