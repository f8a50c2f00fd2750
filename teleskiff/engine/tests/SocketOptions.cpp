#include "SocketOptions.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace teleskiff {

bool tcpNoDelayIsOn(int fd) {
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) == 0 && noDelay != 0;
}

}  // namespace teleskiff
