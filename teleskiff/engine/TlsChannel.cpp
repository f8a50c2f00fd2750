/*
 * Runs a TLS client over an already connected, non-blocking socket with OpenSSL. establish creates
 * the context and connection, sets the expected peer name and runs the handshake, and returns a
 * channel only when both succeed. The handshake, read, writeAll and waitForData all follow one
 * loop. Each takes lock_, clears the error queue and makes one OpenSSL call, then turns the result
 * into a Next with nextAfter. It then drops the lock, polls the socket through waitFor and tries
 * again.
 */
#include "TlsChannel.h"

#include "EngineLog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <algorithm>
#include <cstddef>

namespace teleskiff {

namespace {

// Waits are cut into steps this long and the OpenSSL call tried again after each, so bytes that
// a call on the other thread took off the socket into OpenSSL's buffer are never waited past.
constexpr auto waitStep = std::chrono::milliseconds(50);

bool isIPLiteral(const std::string& name) {
    in_addr ipv4{};
    in6_addr ipv6{};
    return ::inet_pton(AF_INET, name.c_str(), &ipv4) == 1 || ::inet_pton(AF_INET6, name.c_str(), &ipv6) == 1;
}

}  // namespace

void TlsChannel::ContextDeleter::operator()(SSL_CTX* context) const { SSL_CTX_free(context); }

void TlsChannel::ConnectionDeleter::operator()(SSL* connection) const { SSL_free(connection); }

TlsChannel::TlsChannel(int fd, std::unique_ptr<SSL_CTX, ContextDeleter> context,
                       std::unique_ptr<SSL, ConnectionDeleter> connection)
    : fd_(fd), context_(std::move(context)), connection_(std::move(connection)) {}

TlsChannel::~TlsChannel() = default;

std::unique_ptr<TlsChannel> TlsChannel::establish(int fd, const std::string& peerName, Deadline deadline) {
    std::unique_ptr<SSL_CTX, ContextDeleter> context(SSL_CTX_new(TLS_client_method()));
    if (!context) return nullptr;
    SSL_CTX_set_default_verify_paths(context.get());
    // No verify callback is given, so a chain that fails verification makes SSL_connect fail and
    // ends the handshake.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    // A peer that closes without a close_notify ends the stream like a plain socket's end.
    SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Writes continue after a partial record with a moved pointer, as writeAll() does.
    SSL_CTX_set_mode(context.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    std::unique_ptr<SSL, ConnectionDeleter> connection(SSL_new(context.get()));
    if (!connection || SSL_set_fd(connection.get(), fd) != 1) return nullptr;

    std::unique_ptr<TlsChannel> channel(new TlsChannel(fd, std::move(context), std::move(connection)));
    // The name check runs first because the expected host or address must be on the connection
    // before SSL_connect verifies the certificate.
    if (!channel->checkPeerName(peerName) || !channel->handshake(deadline)) return nullptr;
    return channel;
}

bool TlsChannel::checkPeerName(const std::string& peerName) {
    // Cuts an IPv6 scope: "fe80::1%en0" becomes "fe80::1". Without a '%', find gives npos and the
    // whole name stays.
    const std::string name = peerName.substr(0, peerName.find('%'));
    if (isIPLiteral(name)) {
        // An address is matched against the certificate's IP entries, and no server name is sent
        // for it.
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(connection_.get()), name.c_str()) == 1) return true;
    } else if (SSL_set_tlsext_host_name(connection_.get(), name.c_str()) == 1 &&
               SSL_set1_host(connection_.get(), name.c_str()) == 1) {
        return true;
    }
    ENGINE_LOG("SSL cannot check the peer name %s", name.c_str());
    return false;
}

bool TlsChannel::handshake(Deadline deadline) {
    for (;;) {
        Next next;
        {
            std::lock_guard guard(lock_);
            // SSL_get_error reads the thread's error queue, so stale entries are cleared before
            // each call.
            ERR_clear_error();
            const int result = SSL_connect(connection_.get());
            if (result == 1) return true;
            next = nextAfter(result);
        }
        if (next == Next::Failed || next == Next::EndOfStream) {
            logHandshakeFailure(next == Next::EndOfStream ? "connection closed" : "protocol error");
            return false;
        }
        // One deadline covers every round. waitFor fails only once that deadline has passed, not
        // when a single poll step times out.
        if (!waitFor(next, deadline)) {
            logHandshakeFailure("timed out");
            return false;
        }
    }
}

void TlsChannel::logHandshakeFailure(const char* why) {
    // The reason logged is the certificate verification result first, then the oldest queued
    // OpenSSL reason (peeked, so left queued), then `why`.
    const long verification = SSL_get_verify_result(connection_.get());
    const unsigned long error = ERR_peek_error();
    const char* reason = why;
    if (verification != X509_V_OK) {
        reason = X509_verify_cert_error_string(verification);
    } else if (error != 0 && ERR_reason_error_string(error)) {
        reason = ERR_reason_error_string(error);
    }
    ENGINE_LOG("SSL handshake failed: %s", reason);
}

int TlsChannel::read(void* buffer, int size) {
    // A size of 0 returns 0 without touching OpenSSL; a negative size gives -1.
    if (size <= 0) return size == 0 ? 0 : -1;
    for (;;) {
        Next next;
        {
            std::lock_guard guard(lock_);
            ERR_clear_error();
            std::size_t count = 0;
            const int result = SSL_read_ex(connection_.get(), buffer, static_cast<std::size_t>(size), &count);
            if (result == 1) return static_cast<int>(count);
            next = nextAfter(result);
        }
        if (next == Next::EndOfStream) return 0;
        if (next == Next::Failed) return -1;
        // With Deadline::max the wait never reports an end, so its result is ignored and the loop
        // runs until data, end of stream or failure.
        waitFor(next, Deadline::max());
    }
}

bool TlsChannel::writeAll(const void* data, int size) {
    const auto* bytes = static_cast<const std::byte*>(data);
    // A negative size counts as nothing to write and gives true.
    std::size_t left = size > 0 ? static_cast<std::size_t>(size) : 0;
    while (left > 0) {
        Next next;
        {
            std::lock_guard guard(lock_);
            ERR_clear_error();
            std::size_t written = 0;
            const int result = SSL_write_ex(connection_.get(), bytes, left, &written);
            // A partial write moves on: of 10000 bytes, 4096 written leaves 5904. The continue
            // leaves the guard's scope, so a read on the other thread can take the lock between
            // rounds.
            if (result == 1) {
                bytes += written;
                left -= written;
                continue;
            }
            next = nextAfter(result);
        }
        if (next == Next::EndOfStream || next == Next::Failed) return false;
        waitFor(next, Deadline::max());
    }
    return true;
}

int TlsChannel::waitForData(std::chrono::microseconds timeout) {
    // A negative time-out counts as 0, which makes the deadline now. A time-out of 120 ms is
    // waited as steps of 50, 50 and 20 ms, with a probe after each.
    const Deadline deadline = std::chrono::steady_clock::now() + std::max(timeout, std::chrono::microseconds(0));
    for (;;) {
        Next next;
        {
            std::lock_guard guard(lock_);
            if (SSL_pending(connection_.get()) > 0) return 1;
            // A peek makes OpenSSL read and decrypt what the socket holds: readable socket bytes
            // may be only part of a record, or a record that carries no data at all.
            ERR_clear_error();
            unsigned char probe = 0;
            std::size_t count = 0;
            const int result = SSL_peek_ex(connection_.get(), &probe, 1, &count);
            if (result == 1) return 1;
            next = nextAfter(result);
        }
        if (next == Next::EndOfStream || next == Next::Failed) return 1;
        if (!waitFor(next, deadline)) return 0;
    }
}

TlsChannel::Next TlsChannel::nextAfter(int result) {
    // Any other code, such as a system call or protocol error, counts as Failed; Done is never
    // returned here.
    switch (SSL_get_error(connection_.get(), result)) {
        case SSL_ERROR_WANT_READ:
            return Next::WaitToRead;
        case SSL_ERROR_WANT_WRITE:
            return Next::WaitToWrite;
        case SSL_ERROR_ZERO_RETURN:
            return Next::EndOfStream;
        default:
            return Next::Failed;
    }
}

bool TlsChannel::waitFor(Next next, Deadline deadline) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // With 120 ms left the step ends 50 ms from now; with 30 ms left it ends at the deadline.
    const Deadline stepEnd = deadline - now > waitStep ? now + waitStep : deadline;
    waitForSocket(fd_, next == Next::WaitToWrite ? POLLOUT : POLLIN, stepEnd);
    // Returns true even when the poll step timed out, because the caller retries OpenSSL after
    // each step and the deadline is checked on entry.
    return true;
}

}  // namespace teleskiff
