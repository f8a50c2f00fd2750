/*
 * Runs a program on a fresh pseudo-terminal with forkpty and keeps its PID and the master
 * descriptor. start records both under lock_ and then learns over a close-on-exec pipe whether
 * exec worked. isRunning, terminate and the destructor reap the child and clear pid_ under the
 * lock. readAvailable and write use the master descriptor without the lock.
 */
#include "TerminalChild.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace teleskiff {

namespace {

constexpr std::size_t readChunk = 4096;

void closeDescriptor(int fd) {
    if (fd != -1) ::close(fd);
}

int pollTimeout(std::chrono::milliseconds wait) {
    // A negative wait becomes 0, because poll would take -1 as waiting forever.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
}

}  // namespace

TerminalChild::~TerminalChild() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        if (pid_ != 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = 0;
        }
    }
    closeDescriptor(terminal_);
}

// Only async-signal-safe calls may follow the fork in a threaded process, so the argument vector
// exists before it, and the child tells of a failed exec with one byte on a pipe that the exec
// itself closes: end of file on it means the program runs.
TerminalChild::Start TerminalChild::start(const std::vector<std::string>& arguments) {
    std::vector<char*> argumentVector;
    argumentVector.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argumentVector.push_back(const_cast<char*>(argument.c_str()));
    argumentVector.push_back(nullptr);
    int report[2];
    if (arguments.empty() || ::pipe2(report, O_CLOEXEC) != 0) return Start::NoTerminal;
    const char execFailed = 1;

    int terminal = -1;
    // The child gets the terminal's slave side as its standard streams and controlling terminal;
    // the parent gets the master side in terminal.
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execvp(argumentVector[0], argumentVector.data());
        [[maybe_unused]] const ssize_t reported = ::write(report[1], &execFailed, 1);
        ::_exit(1);
    }
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return Start::NoTerminal;
    }
    // Programs that other threads start later must not inherit the terminal.
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // Recorded before the wait for the exec report, so a child whose exec failed is still
        // reaped later by isRunning, terminate or the destructor.
        pid_ = pid;
        terminal_ = terminal;
    }
    // The parent's write end was closed right after the fork. This read therefore sees end of file
    // once exec closes the child's copy, or the one byte if exec failed.
    char byte = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &byte, 1);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // A read error other than EINTR also counts as Started.
    return got == 1 ? Start::NotExecutable : Start::Started;
}

pid_t TerminalChild::processId() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return pid_;
}

bool TerminalChild::isRunning() {
    const std::lock_guard<std::mutex> guard(lock_);
    return pid_ != 0 && !reapIfEnded();
}

// A child reaped elsewhere (ECHILD) is as gone as one reaped here.
bool TerminalChild::reapIfEnded() {
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(pid_, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    // Any nonzero result, an error included, forgets the child.
    if (result == 0) return false;
    pid_ = 0;
    return true;
}

bool TerminalChild::terminate() {
    const std::lock_guard<std::mutex> guard(lock_);
    if (pid_ == 0) return false;
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    return true;
}

TerminalChild::Output TerminalChild::readAvailable(std::string& output, std::chrono::milliseconds wait) {
    pollfd terminal{terminal_, POLLIN, 0};
    const int ready = ::poll(&terminal, 1, pollTimeout(wait));
    // 0 is a timeout and a negative value a poll error; both report Nothing.
    if (ready <= 0) return Output::Nothing;
    std::array<char, readChunk> chunk{};
    const ssize_t got = ::read(terminal_, chunk.data(), chunk.size());
    if (got > 0) {
        output.append(chunk.data(), static_cast<std::size_t>(got));
        return Output::Read;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return Output::Nothing;
    // A zero read, or the EIO that Linux gives once the slave side has no holder, ends as HungUp.
    return Output::HungUp;
}

bool TerminalChild::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(terminal_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // A zero-byte write or any error other than EINTR stops with false, and part of the bytes
        // may already be written.
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace teleskiff
