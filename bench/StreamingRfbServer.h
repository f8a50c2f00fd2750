#pragma once

#include "LoopbackListener.h"
#include "PixelFormat.h"
#include "UniqueFd.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace teleskiff {

// An RFB server on a loopback TCP port for one client, as a busy real server is: it completes a
// handshake with security None for a framebuffer of the given geometry and pixel format, and
// once the client has written its handshake it sends the given server messages over and over,
// as fast as the client takes them, until it goes. A thread of its own reads what the client
// writes and notes when each byte arrived.
class StreamingRfbServer {
public:
    using Clock = std::chrono::steady_clock;

    // `updates` must be whole server messages that can follow each other again and again (no
    // state carried from one message to the next, such as a shared zlib stream).
    StreamingRfbServer(std::uint16_t width, std::uint16_t height, const pixelformat& format,
                       std::vector<std::uint8_t> updates);
    ~StreamingRfbServer();
    StreamingRfbServer(const StreamingRfbServer&) = delete;
    StreamingRfbServer& operator=(const StreamingRfbServer&) = delete;

    std::uint16_t port() const { return listener_.port(); }

    // When the client's byte number `count` (counting from 1, the handshake included) arrived,
    // waiting for it at most `patience`; nothing when it did not come.
    std::optional<Clock::time_point> waitForClientBytes(std::size_t count, std::chrono::milliseconds patience);

    // What the client writes during the handshake: version, security type, ClientInit,
    // SetEncodings without host settings, SetPixelFormat and the first request.
    static std::size_t clientHandshakeLength();

private:
    void serve();
    void readClient();
    bool sendAll(const std::vector<std::uint8_t>& bytes);

    platform::testpeers::LoopbackListener listener_;
    std::vector<std::uint8_t> handshake_;
    std::vector<std::uint8_t> updates_;
    platform::testpeers::UniqueFd connection_;
    std::atomic<bool> stopping_{false};
    std::mutex lock_;
    std::condition_variable arrived_;
    std::size_t received_ = 0;
    Clock::time_point lastArrival_;
    bool clientGone_ = false;
    std::thread reader_;
    std::thread server_;
};

}  // namespace teleskiff
