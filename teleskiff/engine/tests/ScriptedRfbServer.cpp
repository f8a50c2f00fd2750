/*
 * Plays a scripted server over a connected pair of sockets, Unix-domain or loopback TCP. The
 * constructor connects both ends and starts a thread that sends each chunk once enough client
 * bytes have arrived, records everything it receives and marks when the client closes. The test
 * takes the client end with takeClientSocket and waits on received bytes or the close through one
 * condition variable. The destructor sets stopping_, shuts the socket down to wake the thread,
 * joins it and closes the ends it still owns.
 */
#include "ScriptedRfbServer.h"

#include "LoopbackListener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace teleskiff {

ScriptedRfbServer::ScriptedRfbServer(std::vector<Chunk> script, bool closeAfterScript, Link link)
    : script_(std::move(script)), closeAfterScript_(closeAfterScript) {
    if (link == Link::loopbackTcp) {
        connectOverLoopbackTcp();
    } else {
        int ends[2] = {-1, -1};
        // CLOEXEC closes the ends in any program the process execs.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw std::runtime_error("no socket pair");
        serverFd_ = ends[0];
        clientFd_ = ends[1];
    }
    // The thread starts last, once both descriptors are set.
    thread_ = std::thread(&ScriptedRfbServer::serve, this);
}

// The listener is gone once the connection stands: nothing else can reach the server.
void ScriptedRfbServer::connectOverLoopbackTcp() {
    // The listener lives only for this call. On loopback, connect completes through the listen
    // backlog before accept, so one thread can do both.
    const platform::testpeers::LoopbackListener listener;
    clientFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (clientFd_ < 0 || ::connect(clientFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("no loopback connection");
    serverFd_ = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (serverFd_ < 0) throw std::runtime_error("loopback connection not accepted");
}

ScriptedRfbServer::~ScriptedRfbServer() {
    {
        std::lock_guard guard(lock_);
        // Set under the lock, so a waitOut in progress wakes and stops early.
        stopping_ = true;
    }
    changed_.notify_all();
    ::shutdown(serverFd_, SHUT_RDWR);
    // Joined before the close, so the thread never uses a closed descriptor.
    thread_.join();
    ::close(serverFd_);
    if (clientFd_ != -1) ::close(clientFd_);
}

// The caller now owns the descriptor, and the destructor no longer closes it; a second call
// returns -1.
int ScriptedRfbServer::takeClientSocket() {
    const int fd = clientFd_;
    clientFd_ = -1;
    return fd;
}

ScriptedRfbServer::Bytes ScriptedRfbServer::received() const {
    std::lock_guard guard(lock_);
    return received_;
}

bool ScriptedRfbServer::waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock guard(lock_);
    // True once at least count bytes have arrived; false on timeout.
    return changed_.wait_for(guard, timeout, [&] { return received_.size() >= count; });
}

bool ScriptedRfbServer::waitForClientClosed(std::chrono::milliseconds timeout) const {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [&] { return clientClosed_; });
}

void ScriptedRfbServer::disconnect() {
    ::shutdown(serverFd_, SHUT_RDWR);
}

// Chunks due before any client byte go out first. Each receive then appends its bytes and sends
// the chunks now due. A recv of 0, after the client closed or after shutdown, or any error other
// than EINTR ends the loop and marks the client closed.
void ScriptedRfbServer::serve() {
    sendDueChunks(0);
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(serverFd_, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        std::size_t total = 0;
        {
            std::lock_guard guard(lock_);
            received_.insert(received_.end(), buffer, buffer + got);
            total = received_.size();
        }
        changed_.notify_all();
        sendDueChunks(total);
    }
    {
        std::lock_guard guard(lock_);
        clientClosed_ = true;
    }
    changed_.notify_all();
}

void ScriptedRfbServer::sendDueChunks(std::size_t receivedCount) {
    // E.g. chunks due after 0 and 12 bytes: after 5 bytes only the first has been sent, and the
    // second waits until the total reaches 12. A delay cut short by stopping leaves the rest
    // unsent.
    while (nextChunk_ < script_.size() && script_[nextChunk_].afterClientBytes <= receivedCount) {
        if (!waitOut(script_[nextChunk_].delay)) return;
        sendAll(script_[nextChunk_].bytes);
        ++nextChunk_;
    }
    // Done once, after the last chunk: the client then reads end of stream, yet can still send.
    if (closeAfterScript_ && !sendingClosed_ && nextChunk_ == script_.size()) {
        ::shutdown(serverFd_, SHUT_WR);
        sendingClosed_ = true;
    }
}

bool ScriptedRfbServer::waitOut(std::chrono::milliseconds delay) {
    if (delay <= std::chrono::milliseconds::zero()) return true;
    std::unique_lock guard(lock_);
    // False when stopping_ is set during the wait; true when the whole delay passed.
    return !changed_.wait_for(guard, delay, [&] { return stopping_; });
}

void ScriptedRfbServer::sendAll(const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; after such an error the rest of
        // the chunk is dropped.
        const ssize_t written = ::send(serverFd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        sent += static_cast<std::size_t>(written);
    }
}

}  // namespace teleskiff
