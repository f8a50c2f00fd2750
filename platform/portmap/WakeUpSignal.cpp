#include "WakeUpSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace platform::portmap {

WakeUpSignal::WakeUpSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

WakeUpSignal::~WakeUpSignal() { ::close(fd_); }

void WakeUpSignal::raise() noexcept {
    const std::uint64_t one = 1;
    // Only fails when the counter is near overflow, and then it is raised anyway.
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

void WakeUpSignal::clear() noexcept {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd_, &count, sizeof count);
}

}  // namespace platform::portmap
