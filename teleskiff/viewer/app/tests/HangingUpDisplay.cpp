#include "HangingUpDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace teleskiff {

namespace {

using platform::testpeers::UniqueFd;

// Above the numbers the tests' own X servers take, counting up from the lowest free one.
constexpr int firstCandidate = 300;
// Together with firstCandidate, this gives display numbers 300 through 899.
constexpr int candidates = 600;

// For example, display 300 gives "/tmp/.X300-lock".
std::string lockFileOf(int display) {
    return "/tmp/.X" + std::to_string(display) + "-lock";
}

// Where X clients on Linux look first for display N: an abstract socket named like the file.
sockaddr_un abstractAddressOf(int display, socklen_t& length) {
    // Zero-initialising the address leaves sun_path[0] as '\0', which makes the name abstract. The
    // name is copied from index 1 with no terminating NUL.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The length covers only the leading zero byte and the name, because an abstract name is its
    // exact bytes. For display 300, "/tmp/.X11-unix/X300" is 19 bytes, so the length is
    // offsetof(sun_path) + 20.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// Parses the digits after the first colon, so ":0" gives 0 and ":1.0" gives 1 because stoi stops
// at the '.'. stoi throws when there are no digits after the colon.
int displayNumberOf(const std::string& name) {
    const auto colon = name.find(':');
    if (colon == std::string::npos) throw std::invalid_argument("not a local display: " + name);
    return std::stoi(name.substr(colon + 1));
}

UniqueFd connectToDisplay(int display) {
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    socklen_t length = 0;
    const sockaddr_un address = abstractAddressOf(display, length);
    // On a failed connect the socket is reset, so the caller's valid() check tells a failure apart
    // from a connection.
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) socket.reset();
    return socket;
}

// Loops because write may accept fewer bytes than asked. A zero-byte or failed write returns false
// with part of the data possibly already sent.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// One read from `from` passed on to `to`; false once either side has ended.
bool pass(int from, int to) {
    // A read of 0 (end of stream) or -1 (error) makes pass() return false, which serve() treats as
    // that side ending.
    std::array<char, 65536> buffer{};
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    return got > 0 && writeAll(to, buffer.data(), static_cast<std::size_t>(got));
}

}  // namespace

// The real display number is parsed before anything is claimed, so a bad name throws with no lock
// file left behind. The thread starts last, so serve() sees listener_ and display_ already set.
HangingUpDisplay::HangingUpDisplay(const std::string& realDisplay)
    : realDisplay_(displayNumberOf(realDisplay)), stopSignal_(::eventfd(0, EFD_CLOEXEC)) {
    claimDisplayNumber();
    thread_ = std::thread([this] { serve(); });
}

HangingUpDisplay::~HangingUpDisplay() {
    const std::uint64_t one = 1;
    // Writes 8 bytes to the eventfd, which makes it readable and wakes serve()'s poll.
    if (::write(stopSignal_.get(), &one, sizeof one) < 0) std::perror("HangingUpDisplay");
    // The join must come before listener_ is reset, because serve() polls listener_. The lock file
    // is removed last, so the number is not freed while the socket is still bound.
    thread_.join();
    listener_.reset();
    std::filesystem::remove(lockFileOf(display_));
}

// The lock file first, made only when no one has it, so that no X server starting meanwhile
// takes the same number.
void HangingUpDisplay::claimDisplayNumber() {
    for (int display = firstCandidate; display < firstCandidate + candidates; ++display) {
        // O_EXCL makes open fail if the file already exists, so only one process creates it. The
        // descriptor closes at the end of each iteration, but the file stays.
        const UniqueFd lock(::open(lockFileOf(display).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444));
        if (!lock.valid()) continue;
        char pid[16];
        // The pid is right-aligned in ten characters and followed by a newline: pid 4242 gives "
        // 4242\n", 11 bytes.
        const int length = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
        writeAll(lock.get(), pid, static_cast<std::size_t>(length));
        UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        socklen_t addressLength = 0;
        const sockaddr_un address = abstractAddressOf(display, addressLength);
        // bind fails when another process already holds this abstract name even though no lock
        // file existed. The lock is then removed and the next number is tried.
        if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), addressLength) == 0 &&
            ::listen(listener.get(), SOMAXCONN) == 0) {
            listener_ = std::move(listener);
            display_ = display;
            return;
        }
        std::filesystem::remove(lockFileOf(display));
    }
    throw std::runtime_error("no free X display number for the hanging-up display");
}

void HangingUpDisplay::acceptClient(UniqueFd& relayedClient, UniqueFd& server, bool& relayed) {
    // A failed accept returns without changing the relay state.
    UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.valid()) return;
    // Once relayed is set, the accepted socket is dropped when client goes out of scope at return.
    if (relayed) {
        // This counter is atomic because the test thread reads it through clientsHungUpOn() while
        // this thread writes it.
        ++hungUpOn_;
        return;
    }
    // relayed is set even when the real display refuses the connection, so no later client is ever
    // relayed either.
    relayed = true;
    server = connectToDisplay(realDisplay_);
    if (server.valid()) relayedClient = std::move(client);
}

void HangingUpDisplay::serve() {
    // Both descriptors start empty, and poll ignores entries whose fd is negative until a client
    // is relayed.
    UniqueFd client;
    UniqueFd server;
    bool relayed = false;
    for (;;) {
        std::array<pollfd, 4> watched{{{stopSignal_.get(), POLLIN, 0},
                                       {listener_.get(), POLLIN, 0},
                                       {client.get(), POLLIN, 0},
                                       {server.get(), POLLIN, 0}}};
        // A failed poll (for example one interrupted by a signal) is simply retried. The timeout
        // of -1 means only events wake the loop.
        if (::poll(watched.data(), watched.size(), -1) < 0) continue;
        // The stop signal is checked first, so shutdown wins even with client traffic pending.
        if (watched[0].revents != 0) return;
        if (watched[1].revents != 0) acceptClient(client, server, relayed);
        // revents also reports hang-ups and errors. The read then returns 0 or -1, so pass()
        // reports that side as ended.
        const bool clientEnded = watched[2].revents != 0 && !pass(client.get(), server.get());
        const bool serverEnded = watched[3].revents != 0 && !pass(server.get(), client.get());
        // Both ends close together when either ends. relayed stays true, so from then on only the
        // listener matters and every new client is hung up on.
        if (clientEnded || serverEnded) {
            client.reset();
            server.reset();
        }
    }
}

}  // namespace teleskiff
