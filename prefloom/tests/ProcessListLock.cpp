#include "ProcessListLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace prefloom::testing {

namespace {

// One for the machine: test runs of other build folders list the same processes.
const char* const lockFile = "/tmp/prefloom-tests-process-list.lock";

}  // namespace

ProcessListLock::ProcessListLock(Mode mode) : fd_(::open(lockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), lockFile);
    while (::flock(fd_, mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) != 0)
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "flock");
}

ProcessListLock::~ProcessListLock() { ::close(fd_); }

}  // namespace prefloom::testing
