#pragma once

#include "SocketDeadline.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

using SSL = struct ssl_st;
using SSL_CTX = struct ssl_ctx_st;

namespace teleskiff {

// TLS over one connected socket, usable from two threads at once: the read loop reads while the
// update thread writes. One OpenSSL connection must never be entered by two threads together,
// so every OpenSSL call runs under the channel's lock, and the lock is never held while waiting:
// the socket stays non-blocking and the waits happen in poll() outside it.
class TlsChannel {
public:
    // Runs the client handshake on `fd` (connected, non-blocking; not owned) before the deadline.
    // The server's chain must lead to a trusted root of the default store (SSL_CERT_FILE and
    // SSL_CERT_DIR honoured), every certificate must be within its validity dates, and the
    // leaf must name `peerName`: as an address when it is an IP literal (an IPv6 scope is
    // ignored), else as a DNS name, which is also sent as the server name (SNI). Null, after a
    // log line saying why, when any of this fails.
    static std::unique_ptr<TlsChannel> establish(int fd, const std::string& peerName, Deadline deadline);

    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // One read of at most `size` bytes, waiting as long as it takes for the first: the count
    // read, 0 at the end of the stream (also when the peer just closes), -1 after an error.
    int read(void* buffer, int size);
    // Writes every byte, waiting as needed; false after an error.
    bool writeAll(const void* data, int size);
    // 1 as soon as decrypted bytes wait to be read (or the stream has ended or failed, so a read
    // returns at once), 0 when the time-out passes first. A time-out of 0 checks once.
    int waitForData(std::chrono::microseconds timeout);

private:
    struct ContextDeleter {
        void operator()(SSL_CTX* context) const;
    };
    struct ConnectionDeleter {
        void operator()(SSL* connection) const;
    };
    // What an OpenSSL call asks of the caller next.
    enum class Next { Done, WaitToRead, WaitToWrite, EndOfStream, Failed };

    TlsChannel(int fd, std::unique_ptr<SSL_CTX, ContextDeleter> context, std::unique_ptr<SSL, ConnectionDeleter> connection);

    bool checkPeerName(const std::string& peerName);
    bool handshake(Deadline deadline);
    void logHandshakeFailure(const char* why);
    Next nextAfter(int result);
    // Waits outside the lock for what `next` asks; false when the wait is over for good.
    bool waitFor(Next next, Deadline deadline);

    const int fd_;
    std::mutex lock_;  // around every call into ssl_
    std::unique_ptr<SSL_CTX, ContextDeleter> context_;
    std::unique_ptr<SSL, ConnectionDeleter> connection_;
};

}  // namespace teleskiff
