/*
 * Runs a helper to completion with its stdout and stderr sent into a pipe. The parent reads the
 * pipe to end of file and then reaps the child, and both steps draw on one shared deadline. When
 * time runs out, the child is stopped and reaped before the exception is thrown.
 */
#include "CommandResult.h"

#include "ChildSpawn.h"
#include "ChildWait.h"
#include "UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace platform::testpeers {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because a negative poll timeout would wait without end.
std::chrono::milliseconds remainingUntil(Clock::time_point deadline) {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

// Everything until end of file; nothing if the deadline passes first.
std::optional<std::string> readToEnd(int fd, Clock::time_point deadline) {
    std::string text;
    while (true) {
        pollfd waiting{fd, POLLIN, 0};
        // poll returns 0 once the deadline passes, so a helper that stays silent too long yields
        // nothing instead of a partial text.
        const int ready = ::poll(&waiting, 1, static_cast<int>(remainingUntil(deadline).count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // 0 means end of file, which comes once every write end is closed; a read error also ends
        // with the text gathered so far.
        if (count <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

// A child killed by SIGKILL (9) gives 137, as a shell would report it.
int shellStyleExitStatus(int waitStatus) {
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    if (WIFSIGNALED(waitStatus)) {
        return 128 + WTERMSIG(waitStatus);
    }
    return -1;
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    const UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    const pid_t pid = spawnChild({.arguments = arguments, .outputFd = writeEnd.get()});
    // The child holds its own copy of the write end; ours must close, or the read never reaches
    // end of file.
    writeEnd.reset();

    auto output = readToEnd(readEnd.get(), deadline);
    // End of file can come before the child exits, so it is still reaped, within whatever time the
    // read left.
    const auto waitStatus = output ? waitForChildExit(pid, remainingUntil(deadline)) : std::nullopt;
    if (!waitStatus) {
        // A grace of zero sends SIGKILL right after SIGTERM and reaps, so no zombie is left
        // behind.
        stopChild(pid, std::chrono::milliseconds(0));
        throw std::runtime_error(arguments.front() + " did not finish within " + std::to_string(timeout.count()) +
                                 " ms");
    }
    return {shellStyleExitStatus(*waitStatus), std::move(*output)};
}

}  // namespace platform::testpeers
