/*
 * Creates a network namespace under a unique name with `ip netns add`, brings `lo` up, and deletes
 * it on destruction after stopping its peers newest first. Programs run inside by prefixing their
 * command line with "ip netns exec NAME". Functions run inside in a forked child that joins
 * through the namespace's handle in /run/netns and reports a failed setns through a close-on-exec
 * pipe, so the parent knows the child joined before it returns the PID. Each startInside must be
 * paired with finishInside, which waits with a timeout and turns a hang or an abnormal end into an
 * exception.
 */
#include "NetworkNamespace.h"

#include "ChildWait.h"
#include "ProgramSearch.h"
#include "UniqueFd.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace platform::testpeers {

namespace {

// Caps every `ip` call made here, including the deletion in the destructor.
const std::chrono::milliseconds ipTimeout = std::chrono::seconds(10);

// Process ID plus a per-process counter, e.g. "peers-4321-1" then "peers-4321-2", so namespaces
// from parallel test processes or from one process never share a name; the counter is atomic so
// threads also get distinct numbers.
std::string uniqueName() {
    static std::atomic<unsigned> counter{0};
    return "peers-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Any nonzero exit becomes an exception whose message holds the command, status and output, e.g.
// "ip netns add peers-4321-1 failed (1): ...".
void runIp(const std::vector<std::string>& arguments) {
    const auto result = runCommand(arguments, ipTimeout);
    if (result.exitStatus != 0) {
        std::string commandLine;
        for (const auto& argument : arguments) {
            commandLine += argument + " ";
        }
        throw std::runtime_error(commandLine + "failed (" + std::to_string(result.exitStatus) + "): " + result.output);
    }
}

// Runs only in the forked child and never returns: on failure the errno goes into the pipe and the
// child exits 127; on success the write end is closed so the parent reads end of file. _exit skips
// the atexit handlers and stdio flushing of the parent's copied state.
[[noreturn]] void joinAndRun(int namespaceFd, int reportFd, const std::function<int()>& function) {
    if (::setns(namespaceFd, CLONE_NEWNET) != 0) {
        const int error = errno;
        [[maybe_unused]] const auto written = ::write(reportFd, &error, sizeof error);
        ::_exit(127);
    }
    ::close(reportFd);
    ::_exit(function());
}

// The setns error the child reported, or 0 when it joined (it closed the pipe unwritten).
int joinError(int reportReadFd) {
    int error = 0;
    ssize_t count;
    do {
        count = ::read(reportReadFd, &error, sizeof error);
    } while (count < 0 && errno == EINTR);
    // A short read or end of file counts as joined; only a whole int is taken as an errno.
    return count == sizeof error ? error : 0;
}

}  // namespace

std::optional<std::string> NetworkNamespace::unavailableReason() {
    if (::geteuid() != 0) {
        return "network namespaces need root";
    }
    if (!findProgram("ip")) {
        return "the ip program (iproute2) is not installed";
    }
    return std::nullopt;
}

NetworkNamespace::NetworkNamespace() : name_(uniqueName()) {
    runIp({"ip", "netns", "add", name_});
    try {
        runIp({"ip", "-n", name_, "link", "set", "lo", "up"});
    } catch (...) {
        // runCommand rather than runIp, so a failed cleanup cannot replace the exception being
        // rethrown.
        runCommand({"ip", "netns", "del", name_}, ipTimeout);
        throw;
    }
}

NetworkNamespace::~NetworkNamespace() {
    for (auto peer = peers_.rbegin(); peer != peers_.rend(); ++peer) {
        (*peer)->stop();
    }
    // A failed deletion is only printed, since a destructor must not throw.
    try {
        runIp({"ip", "netns", "del", name_});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "testpeers: cannot delete network namespace %s: %s\n", name_.c_str(), error.what());
    }
}

std::vector<std::string> NetworkNamespace::argumentsInside(const std::vector<std::string>& arguments) const {
    // E.g. {"sshd", "-D"} becomes {"ip", "netns", "exec", "peers-4321-1", "sshd", "-D"}.
    std::vector<std::string> wrapped{"ip", "netns", "exec", name_};
    wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
    return wrapped;
}

CommandResult NetworkNamespace::run(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout) const {
    return runCommand(argumentsInside(arguments), timeout);
}

PeerProcess& NetworkNamespace::start(PeerProcess::Options options) {
    // Options come by value, so the caller's arguments stay unwrapped; the peer lives in a
    // unique_ptr, so the returned reference survives peers_ growing.
    options.arguments = argumentsInside(options.arguments);
    peers_.push_back(std::make_unique<PeerProcess>(options));
    return *peers_.back();
}

int NetworkNamespace::runInside(const std::function<int()>& function, std::chrono::milliseconds timeout) const {
    return finishInside(startInside(function), timeout);
}

pid_t NetworkNamespace::startInside(const std::function<int()>& function) const {
    const std::string handle = "/run/netns/" + name_;
    const UniqueFd namespaceFd(::open(handle.c_str(), O_RDONLY | O_CLOEXEC));
    if (!namespaceFd.valid()) {
        throw std::system_error(errno, std::generic_category(), "open " + handle);
    }
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    const UniqueFd reportRead(report[0]);
    UniqueFd reportWrite(report[1]);
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::system_error(errno, std::generic_category(), "fork");
    }
    if (pid == 0) {
        joinAndRun(namespaceFd.get(), reportWrite.get(), function);
    }
    // The parent must drop its own write end first; while it stays open, the read below would
    // block forever after the child joined.
    reportWrite.reset();
    if (const int error = joinError(reportRead.get())) {
        // The child that failed setns is stopped and reaped before the error is thrown.
        stopChild(pid, ipTimeout);
        throw std::system_error(error, std::generic_category(), "setns into " + name_);
    }
    return pid;
}

int NetworkNamespace::finishInside(pid_t child, std::chrono::milliseconds timeout) const {
    const auto status = waitForChildExit(child, timeout);
    if (!status) {
        // Zero grace: a child still running past the timeout is killed at once.
        stopChild(child, std::chrono::milliseconds(0));
        throw std::runtime_error("function inside " + name_ + " still running after " +
                                 std::to_string(timeout.count()) + " ms");
    }
    // Not exited normally means a signal ended it, so there is no exit code to return.
    if (!WIFEXITED(*status)) {
        throw std::runtime_error("function inside " + name_ + " ended abnormally (wait status " +
                                 std::to_string(*status) + ")");
    }
    return WEXITSTATUS(*status);
}

}  // namespace platform::testpeers
