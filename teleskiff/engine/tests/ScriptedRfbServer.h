#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace teleskiff {

// An RFB server played from a script inside the test, on one end of a socket pair: each chunk
// of the script goes out once the client has written a given number of bytes (and, when it says
// so, a while after that, as a slow or hesitating server would), and everything the client
// writes is recorded. Unix stream sockets hand a write to the reader at once, so what
// the client wrote is there to read as soon as its write returned.
class ScriptedRfbServer {
public:
    using Bytes = std::vector<std::uint8_t>;
    struct Chunk {
        std::size_t afterClientBytes;  // 0: at once
        Bytes bytes;
        std::chrono::milliseconds delay{};  // how long after it is due it goes out
    };

    // What joins the two ends: a socket pair, or a TCP connection on loopback, with the kernel's
    // buffers and flow control between them as a server on the network has.
    enum class Link { socketPair, loopbackTcp };

    // With `closeAfterScript` the server stops sending after the last chunk (the client then
    // reads the end of the stream) but still records.
    ScriptedRfbServer(std::vector<Chunk> script, bool closeAfterScript, Link link = Link::socketPair);
    // Stops recording, joins its thread, closes its end and the client's end if not taken.
    ~ScriptedRfbServer();
    ScriptedRfbServer(const ScriptedRfbServer&) = delete;
    ScriptedRfbServer& operator=(const ScriptedRfbServer&) = delete;

    // The client's end, for a transport to own from now on.
    int takeClientSocket();

    Bytes received() const;
    // True once the client has written at least `count` bytes in all.
    bool waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;
    // True once the client's end has closed (or shut down its writing).
    bool waitForClientClosed(std::chrono::milliseconds timeout) const;
    // The server goes away: both directions shut down, so the client's next write fails.
    void disconnect();

private:
    void connectOverLoopbackTcp();
    void serve();
    void sendDueChunks(std::size_t receivedCount);
    void sendAll(const Bytes& bytes);
    // False when the server stopped meanwhile.
    bool waitOut(std::chrono::milliseconds delay);

    std::vector<Chunk> script_;
    std::size_t nextChunk_ = 0;
    const bool closeAfterScript_;
    bool sendingClosed_ = false;
    int serverFd_ = -1;
    int clientFd_ = -1;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    Bytes received_;
    bool clientClosed_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace teleskiff
