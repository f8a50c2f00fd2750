/*
 * Creates and binds loopback TCP sockets and reads back their ports. Both helpers throw
 * std::system_error carrying errno, and the bind error names the port it tried.
 */
#include "LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace platform::testpeers {

UniqueFd bindLoopbackSocket(std::uint16_t port) {
    UniqueFd socketFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socketFd.valid()) {
        throw std::system_error(errno, std::generic_category(), "socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Address and port go into network byte order.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(socketFd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::system_error(errno, std::generic_category(), "bind 127.0.0.1:" + std::to_string(port));
    }
    return socketFd;
}

// getsockname is how a socket bound to port 0 learns the port the kernel gave it.
std::uint16_t boundPort(int socketFd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::system_error(errno, std::generic_category(), "getsockname");
    }
    return ntohs(address.sin_port);
}

}  // namespace platform::testpeers
