#pragma once

#include "PixelFormat.h"
#include "RfbSessionRecording.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace teleskiff {

// A plain RFB 3.8 client (security None) on loopback that records what the server sends: it
// asks for the given pixel format and encodings, requests the whole screen once and then
// incrementally at the engine's update rate, and keeps every byte after ServerInit.
class RfbSessionRecorder {
public:
    struct Request {
        pixelformat format;
        std::vector<std::int32_t> encodings;
    };

    // The engine's two layouts: 32 bits (8-bit channels, red at 16) and 16 bits (5-bit
    // channels, red at 10), little-endian, as its handshake asks for them.
    static pixelformat thirtyTwoBitFormat();
    static pixelformat sixteenBitFormat();

    // Connects and completes the handshake; throws std::runtime_error when either fails.
    RfbSessionRecorder(std::uint16_t port, Request request);
    ~RfbSessionRecorder();
    RfbSessionRecorder(const RfbSessionRecorder&) = delete;
    RfbSessionRecorder& operator=(const RfbSessionRecorder&) = delete;

    // Sends the first (full) update request and starts recording.
    void start();
    // True once the server has sent anything since start (its first update is on its way).
    bool waitForFirstBytes(std::chrono::milliseconds timeout) const;
    // Stops requesting and recording, closes the connection and returns the recording cut at
    // its last complete message. Throws std::runtime_error when the stream cannot be followed.
    RfbSessionRecording finish();

private:
    void handshake();
    void readExactly(void* buffer, std::size_t count);
    void writeAll(const void* bytes, std::size_t count);
    void sendUpdateRequest(bool incremental);
    void record();

    int socket_ = -1;
    Request request_;
    RfbSessionRecording recording_;
    std::thread recorder_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> received_{0};
    std::string failure_;
};

}  // namespace teleskiff
