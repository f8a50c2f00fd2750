/*
 * Serves one RFB client from two threads that share lock_. The constructor builds the handshake
 * and starts serve, which accepts one connection and starts readClient. serve then sends the
 * handshake, waits for the client's handshake bytes, and resends the updates until stopping or
 * until a send fails. readClient counts the bytes received and stamps their arrival for
 * waitForClientBytes. The destructor shuts the sockets down so that a blocked accept, send or recv
 * returns, then joins both threads.
 */
#include "StreamingRfbServer.h"

#include "RfbBytes.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace teleskiff {

StreamingRfbServer::StreamingRfbServer(std::uint16_t width, std::uint16_t height, const pixelformat& format,
                                       std::vector<std::uint8_t> updates)
    : updates_(std::move(updates)) {
    using namespace rfbbytes;
    // Version 3.8, security type 1 (None), security result 0 (OK), then ServerInit named
    // "streaming".
    handshake_ = joined({text("RFB 003.008\n"), securityTypes38({1}), securityResult(0),
                         serverInit(width, height, format, "streaming")});
    server_ = std::thread(&StreamingRfbServer::serve, this);
}

// Shutting the connection down ends both the sending and the reading; the listener is shut down
// too, for a server still waiting for its client.
StreamingRfbServer::~StreamingRfbServer() {
    stopping_ = true;
    ::shutdown(listener_.fd(), SHUT_RDWR);
    {
        std::lock_guard guard(lock_);
        if (connection_.valid()) ::shutdown(connection_.get(), SHUT_RDWR);
    }
    server_.join();
    // server_ is joined first because serve is what starts reader_.
    if (reader_.joinable()) reader_.join();
}

std::size_t StreamingRfbServer::clientHandshakeLength() {
    // Version 12 bytes, security type 1, ClientInit 1, then SetEncodings, SetPixelFormat 20 and
    // FramebufferUpdateRequest 10.
    return 12 + 1 + 1 + rfbbytes::setEncodingsWithoutSettings().size() + 20 + 10;
}

std::optional<StreamingRfbServer::Clock::time_point> StreamingRfbServer::waitForClientBytes(
    std::size_t count, std::chrono::milliseconds patience) {
    std::unique_lock guard(lock_);
    if (!arrived_.wait_for(guard, patience, [&] { return received_ >= count || clientGone_; })) return std::nullopt;
    // The wait also ends when the client goes away; too few bytes then gives nothing. The time
    // returned is that of the latest read.
    if (received_ < count) return std::nullopt;
    return lastArrival_;
}

void StreamingRfbServer::serve() {
    platform::testpeers::UniqueFd accepted(::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!accepted.valid()) return;
    {
        std::lock_guard guard(lock_);
        connection_ = std::move(accepted);
        // If the destructor ran before connection_ was stored, its shutdown missed this socket, so
        // serve shuts it down here under the same lock.
        if (stopping_) ::shutdown(connection_.get(), SHUT_RDWR);
    }
    reader_ = std::thread(&StreamingRfbServer::readClient, this);
    if (!sendAll(handshake_)) return;
    if (!waitForClientBytes(clientHandshakeLength(), std::chrono::seconds(30))) return;
    while (!stopping_ && sendAll(updates_)) {
    }
}

// The arrival time is taken as soon as a read returns, before anyone is told.
void StreamingRfbServer::readClient() {
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(connection_.get(), buffer, sizeof buffer, 0);
        const Clock::time_point now = Clock::now();
        if (got < 0 && errno == EINTR) continue;
        std::lock_guard guard(lock_);
        if (got <= 0) {
            clientGone_ = true;
            arrived_.notify_all();
            return;
        }
        received_ += static_cast<std::size_t>(got);
        lastArrival_ = now;
        arrived_.notify_all();
    }
}

bool StreamingRfbServer::sendAll(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. A return of 0
        // also counts as a failure.
        const ssize_t written = ::send(connection_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        sent += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace teleskiff
