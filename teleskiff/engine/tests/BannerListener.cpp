/*
 * Runs a TCP server for tests. The constructor binds and listens on a numeric address, records the
 * port actually bound, and then starts a thread that polls for connections. For each connection,
 * that thread stores the client's address and socket under lock_, wakes waiters on accepted_, and
 * sends the banner. The query methods read the same vector under that mutex, so tests can wait for
 * accepts made on the listener's thread. The destructor raises stopping_ and joins the thread.
 */
#include "BannerListener.h"

#include "SocketAddress.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace teleskiff {

namespace {

// Bounds how long the accept loop sleeps in poll before it rechecks stopping_, so the destructor's
// join returns within about one such interval when no client is connecting.
constexpr int stopCheckMilliseconds = 20;

[[noreturn]] void fail(const char* step) { throw std::system_error(errno, std::generic_category(), step); }

}  // namespace

BannerListener::BannerListener(const std::string& address, std::uint16_t port, std::string banner)
    : banner_(std::move(banner)) {
    const auto bound = SocketAddress::fromLiteral(address, port);
    if (!bound) throw std::invalid_argument("no numeric address: " + address);
    listener_ = OwnedSocket(::socket(bound->family(), SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener_.valid()) fail("socket");
    const int on = 1;
    ::setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Keeps an IPv6 listener from also taking IPv4-mapped connections, so it listens only on the
    // family it was given.
    if (bound->family() == AF_INET6) ::setsockopt(listener_.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (::bind(listener_.get(), bound->get(), bound->length()) != 0) fail("bind");
    if (::listen(listener_.get(), SOMAXCONN) != 0) fail("listen");
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    // With port 0 the kernel picks the port; getsockname reads back the one bound, which port()
    // then reports.
    if (::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) fail("getsockname");
    port_ = SocketAddress(reinterpret_cast<const sockaddr*>(&local), length).port();
    // Started last, once every member the loop reads is set; if any step above throws, there is no
    // thread to join.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

BannerListener::~BannerListener() {
    stopping_ = true;
    acceptThread_.join();
}

std::size_t BannerListener::acceptCount() const {
    std::lock_guard guard(lock_);
    return clientAddresses_.size();
}

bool BannerListener::waitForAccepts(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock guard(lock_);
    return accepted_.wait_for(guard, timeout, [&] { return clientAddresses_.size() >= count; });
}

std::vector<std::string> BannerListener::clientAddresses() const {
    std::lock_guard guard(lock_);
    return clientAddresses_;
}

void BannerListener::acceptLoop() {
    while (!stopping_) {
        pollfd waiting{listener_.get(), POLLIN, 0};
        // A time-out or a failed poll just goes round again, so stopping_ is rechecked at least
        // every interval.
        if (::poll(&waiting, 1, stopCheckMilliseconds) <= 0) continue;
        sockaddr_storage client{};
        socklen_t length = sizeof client;
        OwnedSocket connection(::accept4(listener_.get(), reinterpret_cast<sockaddr*>(&client), &length, SOCK_CLOEXEC));
        if (!connection.valid()) continue;
        const int fd = connection.get();
        // Counted before the banner goes out, so a client that has read the banner finds itself
        // counted.
        {
            std::lock_guard guard(lock_);
            clientAddresses_.push_back(SocketAddress(reinterpret_cast<const sockaddr*>(&client), length).numericText());
            connections_.push_back(std::move(connection));
        }
        accepted_.notify_all();
        [[maybe_unused]] const ssize_t sent = ::send(fd, banner_.data(), banner_.size(), MSG_NOSIGNAL);
    }
}

}  // namespace teleskiff
