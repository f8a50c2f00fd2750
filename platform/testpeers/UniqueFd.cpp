/*
 * A move hands the descriptor over and leaves the source at -1, so exactly one owner closes it;
 * reset closes the current descriptor before taking the new one.
 */
#include "UniqueFd.h"

#include <unistd.h>

#include <utility>

namespace platform::testpeers {

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        reset(std::exchange(other.fd_, -1));
    }
    return *this;
}

UniqueFd::~UniqueFd() { reset(); }

void UniqueFd::reset(int fd) noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

}  // namespace platform::testpeers
