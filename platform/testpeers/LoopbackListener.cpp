/*
 * Binds a kernel-chosen loopback port, listens with the system's largest backlog and reads back
 * the port it got; failures throw std::system_error.
 */
#include "LoopbackListener.h"

#include "LoopbackSocket.h"

#include <sys/socket.h>

#include <cerrno>
#include <system_error>

namespace platform::testpeers {

LoopbackListener::LoopbackListener() : socket_(bindLoopbackSocket(0)) {
    if (::listen(socket_.get(), SOMAXCONN) != 0) {
        throw std::system_error(errno, std::generic_category(), "listen");
    }
    port_ = boundPort(socket_.get());
}

}  // namespace platform::testpeers
