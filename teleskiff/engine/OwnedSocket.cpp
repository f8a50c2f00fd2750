#include "OwnedSocket.h"

#include <unistd.h>

namespace teleskiff {

OwnedSocket::~OwnedSocket() { close(); }

OwnedSocket::OwnedSocket(OwnedSocket&& other) noexcept : fd_(other.release()) {}

OwnedSocket& OwnedSocket::operator=(OwnedSocket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

int OwnedSocket::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// Not retried on EINTR: on Linux the descriptor is gone whatever close() reports, and a retry
// could close a descriptor that another thread has just been given.
void OwnedSocket::close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace teleskiff
