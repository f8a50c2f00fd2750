/*
 * Client helpers for tests on IPv4 loopback. connectToLoopback opens a blocking TCP connection
 * with a receive timeout. receiveExactly reads until it has the asked count, or until the peer
 * closes or the timeout ends a read.
 */
#include "LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

namespace platform::testpeers {

UniqueFd connectToLoopback(std::uint16_t port, int* error) {
    UniqueFd socketFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // This timeout bounds every recv in receiveExactly, so a silent peer ends the read instead of
    // hanging the test.
    const timeval receiveTimeout{5, 0};
    ::setsockopt(socketFd.get(), SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof receiveTimeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(socketFd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (error != nullptr) {
            *error = errno;
        }
        return UniqueFd();
    }
    return socketFd;
}

std::string receiveExactly(int socketFd, std::size_t count) {
    std::string received(count, '\0');
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = ::recv(socketFd, received.data() + filled, count - filled, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the peer closed. Any other negative result, including the EAGAIN from
        // SO_RCVTIMEO expiring, stops the loop.
        if (got <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // Cuts off the unfilled tail, so a short answer compares unequal instead of being padded with
    // NULs.
    received.resize(filled);
    return received;
}

}  // namespace platform::testpeers
