/*
 * Runs a stream server on a background thread that accepts loopback connections one at a time and,
 * depending on the behaviour, echoes, sends the byte pattern or discards what arrives. The
 * constructor loads an optional TLS context, keeps a duplicate of a loopback listener's descriptor
 * and starts serve. serve polls with a short timeout so it notices stopping_, then hands each
 * accepted socket to serveOne, which wraps it in a Stream that runs the handshake when TLS is set.
 * servedLock_ guards servedFd_, so the destructor can shut down the connection in progress before
 * joining the thread.
 */
#include "LoopbackStreamServer.h"

#include "LoopbackListener.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <vector>

namespace teleskiff {

namespace {

// How long serve waits in poll before checking stopping_ again; an idle server therefore delays
// destruction by at most about this long.
constexpr int stopCheckMilliseconds = 20;
// Read buffer size for echo and sink.
constexpr std::size_t chunkBytes = 64 * 1024;

}  // namespace

// One served connection, through TLS or not; blocking calls.
class LoopbackStreamServer::Stream {
public:
    Stream(int fd, SSL_CTX* context) : fd_(fd) {
        if (!context) return;
        ssl_.reset(SSL_new(context));
        // If creating the SSL object, binding it to the socket or the handshake fails, the SSL
        // object is dropped, and failed_ makes serveOne close the connection unserved.
        if (!ssl_ || SSL_set_fd(ssl_.get(), fd) != 1 || SSL_accept(ssl_.get()) != 1) ssl_.reset();
        failed_ = !ssl_;
    }
    bool failed() const { return failed_; }
    // Bytes read, 0 at the end or after an error.
    std::size_t read(void* buffer, std::size_t size) {
        if (ssl_) {
            std::size_t count = 0;
            // Anything but 1, such as a close alert or an error, is reported as 0, which ends the
            // callers' loops.
            return SSL_read_ex(ssl_.get(), buffer, size, &count) == 1 ? count : 0;
        }
        for (;;) {
            const ssize_t count = ::recv(fd_, buffer, size, 0);
            if (count >= 0) return static_cast<std::size_t>(count);
            // EINTR retries the read; any other error is treated like end of stream.
            if (errno != EINTR) return 0;
        }
    }
    bool writeAll(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            std::size_t written = 0;
            if (ssl_) {
                if (SSL_write_ex(ssl_.get(), bytes, size, &written) != 1) return false;
            } else {
                // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
                // SIGPIPE.
                const ssize_t count = ::send(fd_, bytes, size, MSG_NOSIGNAL);
                // An interrupted send is retried with the same bytes.
                if (count < 0 && errno == EINTR) continue;
                if (count <= 0) return false;
                written = static_cast<std::size_t>(count);
            }
            bytes += written;
            size -= written;
        }
        return true;
    }

private:
    struct Free {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };
    int fd_;
    std::unique_ptr<SSL, Free> ssl_;
    bool failed_ = false;
};

// Certificate and key load before the listener and thread exist, so a bad certificate throws with
// no thread to join.
LoopbackStreamServer::LoopbackStreamServer(Behaviour behaviour, std::optional<TestCertificates::Server> tls)
    : behaviour_(behaviour) {
    if (tls) {
        context_ = SSL_CTX_new(TLS_server_method());
        if (!context_ || SSL_CTX_use_certificate_chain_file(context_, tls->certificate.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context_, tls->key.c_str(), SSL_FILETYPE_PEM) != 1) {
            SSL_CTX_free(context_);
            throw std::runtime_error("the test server cannot load its certificate");
        }
    }
    platform::testpeers::LoopbackListener listener;
    port_ = listener.port();
    // listener lives only inside the constructor, so its descriptor is duplicated into listener_,
    // which keeps the port bound for the server's lifetime.
    listener_ = OwnedSocket(::dup(listener.fd()));
    // Started last, after every member that serve reads has been set.
    thread_ = std::thread([this] { serve(); });
}

LoopbackStreamServer::~LoopbackStreamServer() {
    {
        std::lock_guard guard(servedLock_);
        // Set under the lock. Either serve records its next fd after this and shuts it down
        // itself, or it recorded the fd already and it is shut down here.
        stopping_ = true;
        // Wakes a served connection blocked in a read or a write.
        if (servedFd_ >= 0) ::shutdown(servedFd_, SHUT_RDWR);
    }
    // When no connection is open, join waits at most about one poll period.
    thread_.join();
    // Freed only after the thread that uses it through serveOne has ended.
    SSL_CTX_free(context_);
}

void LoopbackStreamServer::serve() {
    while (!stopping_) {
        pollfd waiting{listener_.get(), POLLIN, 0};
        // A timeout or an interrupted poll both loop back to check stopping_.
        if (::poll(&waiting, 1, stopCheckMilliseconds) <= 0) continue;
        const int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        {
            std::lock_guard guard(servedLock_);
            servedFd_ = fd;
            // A connection accepted after the destructor has run is shut down at once, so serveOne
            // returns instead of blocking.
            if (stopping_) ::shutdown(fd, SHUT_RDWR);
        }
        serveOne(fd);
        // Cleared before the close and under the same lock, so the destructor never shuts down a
        // descriptor number that close has released for reuse.
        std::lock_guard guard(servedLock_);
        servedFd_ = -1;
        ::close(fd);
    }
}

void LoopbackStreamServer::serveOne(int fd) {
    Stream stream(fd, context_);
    // A failed handshake closes the connection without serving it.
    if (stream.failed()) return;
    switch (behaviour_) {
        case Behaviour::Echo:
            echo(stream);
            break;
        case Behaviour::Source:
            source(stream);
            break;
        case Behaviour::Sink:
            sink(stream);
            break;
    }
}

void LoopbackStreamServer::echo(Stream& stream) {
    std::vector<char> buffer(chunkBytes);
    for (;;) {
        const std::size_t count = stream.read(buffer.data(), buffer.size());
        // Stops when the peer closes, when a read fails, or when a write fails.
        if (count == 0 || !stream.writeAll(buffer.data(), count)) return;
    }
}

void LoopbackStreamServer::source(Stream& stream) {
    // 251 divides no power of two, so each chunk starts where the last one left off only if the
    // chunk is a multiple of 251 bytes long.
    std::vector<std::uint8_t> chunk(251 * 256);
    for (std::size_t position = 0; position < chunk.size(); ++position) chunk[position] = patternByte(position);
    // Sends until a write fails, as it does when the client closes or the destructor shuts the
    // socket down.
    while (stream.writeAll(chunk.data(), chunk.size())) {
    }
}

void LoopbackStreamServer::sink(Stream& stream) {
    std::vector<char> buffer(chunkBytes);
    // Discards data until end of stream or an error.
    while (stream.read(buffer.data(), buffer.size()) > 0) {
    }
}

}  // namespace teleskiff
