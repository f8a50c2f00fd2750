/*
 * Starts one peer through spawnChild with stdout and stderr appended to a log, and can hand the
 * child the write end of a pipe under a chosen descriptor number while keeping the read end to
 * read one reported line. isRunning and stop share waitStatus_: the first of them to reap the
 * process stores its wait status, and after that neither touches the PID again, so a reused PID is
 * never signalled.
 */
#include "PeerProcess.h"

#include "ChildSpawn.h"
#include "ChildWait.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

namespace platform::testpeers {

namespace {

UniqueFd openLog(const std::filesystem::path& logFile) {
    // O_APPEND, so several runs sharing one log add to it instead of overwriting each other.
    UniqueFd log(::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!log.valid()) {
        throw std::system_error(errno, std::generic_category(), "cannot open log " + logFile.string());
    }
    return log;
}

struct Pipe {
    UniqueFd readEnd;
    UniqueFd writeEnd;
};

Pipe makePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Accepts only a whole, non-empty integer in range: "42" gives 42, while "42 ", "" or a value past
// int give nothing.
std::optional<int> parseNumber(std::string_view text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return number;
}

// The line up to '\n' or end of file; nothing if the timeout passes first.
std::optional<std::string> readLine(int fd, std::chrono::milliseconds timeout) {
    // The deadline is fixed once and each poll gets what is left of it, clamped to zero, so a slow
    // loop never waits longer than the timeout in total.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (line.find('\n') == std::string::npos) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::max<std::int64_t>(0, remaining.count())));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        char buffer[64];
        // Bytes after the first newline are read and then dropped.
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // End of file or a read error returns what arrived so far, e.g. "7" from a program
            // that wrote "7" and exited without a newline.
            return line;
        }
        line.append(buffer, static_cast<std::size_t>(count));
    }
    return line.substr(0, line.find('\n'));
}

}  // namespace

PeerProcess::PeerProcess(const Options& options) : logFile_(options.logFile) {
    // The log descriptor is closed when the constructor ends; the child's output still reaches the
    // file through its own copy.
    const UniqueFd log = openLog(options.logFile);
    SpawnRequest request{.arguments = options.arguments,
                         .extraEnvironment = options.extraEnvironment,
                         .workingDirectory = options.workingDirectory,
                         .outputFd = log.get()};
    // Left with invalid ends when no report descriptor is asked for, so reportReadEnd_ stays
    // invalid and readReportedNumber returns nothing.
    Pipe report;
    if (options.reportFdNumber >= 0) {
        report = makePipe();
        request.passedFd = report.writeEnd.get();
        request.passedFdNumber = options.reportFdNumber;
    }
    pid_ = spawnChild(request);
    // Our write end closes with `report` here, so reading sees end of file when the program
    // dies without reporting.
    reportReadEnd_ = std::move(report.readEnd);
}

PeerProcess::~PeerProcess() { stop(); }

bool PeerProcess::isRunning() {
    if (!waitStatus_) {
        // A zero timeout makes this a check that does not wait; once a status is stored it is
        // kept.
        waitStatus_ = waitForChildExit(pid_, std::chrono::milliseconds(0));
    }
    return !waitStatus_;
}

std::optional<int> PeerProcess::readReportedNumber(std::chrono::milliseconds timeout) {
    if (!reportReadEnd_.valid()) {
        return std::nullopt;
    }
    const auto line = readLine(reportReadEnd_.get(), timeout);
    return line ? parseNumber(*line) : std::nullopt;
}

void PeerProcess::stop(std::chrono::milliseconds grace) {
    if (!waitStatus_) {
        waitStatus_ = stopChild(pid_, grace);
    }
}

std::string PeerProcess::logText() const {
    std::ifstream stream(logFile_, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

}  // namespace platform::testpeers
