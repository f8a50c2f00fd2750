/*
 * Every wait goes through pollUntil: check the condition, give up once the deadline has passed,
 * otherwise sleep 20 ms or whatever remains, whichever is less, and check again. The condition is
 * therefore checked at least once even with a zero timeout, and once more right at the deadline.
 * waitForPort also passes the deadline into each connection attempt so one attempt cannot outlast
 * it.
 */
#include "Readiness.h"

#include "UniqueFd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace platform::testpeers {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto pollPause = std::chrono::milliseconds(20);

// Clamped to zero, so sleep and poll never get a negative wait.
std::chrono::milliseconds remainingUntil(Clock::time_point deadline) {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

bool pollUntil(const std::function<bool(Clock::time_point deadline)>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        if (condition(deadline)) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        // E.g. a 50 ms timeout checks at about 0, 20, 40 and 50 ms, then returns false.
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(pollPause, remainingUntil(deadline)));
    }
}

// Non-blocking, so a listener whose backlog is full (SYNs dropped) cannot hold us past the deadline.
bool connectsBefore(std::uint16_t port, Clock::time_point deadline) {
    // A fresh socket per attempt, closed by UniqueFd whatever the outcome.
    UniqueFd socketFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socketFd.valid()) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(socketFd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) {
        return false;
    }
    pollfd waiting{socketFd.get(), POLLOUT, 0};
    // poll answers 1 when the connection finished, successfully or not, and 0 when the deadline
    // passes first.
    if (::poll(&waiting, 1, static_cast<int>(remainingUntil(deadline).count())) != 1) {
        return false;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR tells a refused connection from an accepted one once poll has woken.
    return ::getsockopt(socketFd.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

std::string fileContents(const std::filesystem::path& file) {
    // A missing file reads as empty, so waitForFileText keeps polling instead of failing.
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

}  // namespace

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return pollUntil([&](Clock::time_point) { return condition(); }, timeout);
}

bool waitForPort(std::uint16_t port, std::chrono::milliseconds timeout) {
    return pollUntil([port](Clock::time_point deadline) { return connectsBefore(port, deadline); }, timeout);
}

bool waitForNonEmptyFile(const std::filesystem::path& file, std::chrono::milliseconds timeout) {
    return pollUntil(
        [&file](Clock::time_point) {
            std::error_code error;
            // With the error_code overload a missing file sets the error instead of throwing.
            const auto size = std::filesystem::file_size(file, error);
            return !error && size > 0;
        },
        timeout);
}

bool waitForFileText(const std::filesystem::path& file, std::string_view text, std::chrono::milliseconds timeout) {
    // The whole file is read again on each check.
    return pollUntil(
        [&file, text](Clock::time_point) { return fileContents(file).find(text) != std::string::npos; }, timeout);
}

}  // namespace platform::testpeers
