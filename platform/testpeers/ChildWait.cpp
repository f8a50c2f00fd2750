#include "ChildWait.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace platform::testpeers {

namespace {

constexpr auto reapPause = std::chrono::milliseconds(10);

// One non-blocking look: the wait status once the child is gone, nothing while it runs.
std::optional<int> reapIfExited(pid_t pid) {
    while (true) {
        int status = 0;
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid) {
            return status;
        }
        if (result == 0) {
            return std::nullopt;
        }
        if (errno != EINTR) {
            return unknownWaitStatus;
        }
    }
}

int reapBlocking(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return unknownWaitStatus;
        }
    }
    return status;
}

}  // namespace

std::optional<int> waitForChildExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (auto status = reapIfExited(pid)) {
            return status;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(reapPause, deadline - now));
    }
}

int stopChild(pid_t pid, std::chrono::milliseconds grace) {
    // The child is ours and not yet reaped, so the PID cannot belong to anyone else here.
    ::kill(pid, SIGTERM);
    if (auto status = waitForChildExit(pid, grace)) {
        return *status;
    }
    ::kill(pid, SIGKILL);
    return reapBlocking(pid);
}

}  // namespace platform::testpeers
