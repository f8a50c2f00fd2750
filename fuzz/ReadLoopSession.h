#pragma once

#include "QuietApplication.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace teleskiff {

class NetworkConnection;
class SkiffScreen;
class VNCProtocol;

namespace fuzzing {

// One engine in the state its handshake leaves (pixel format chosen, framebuffer sized, buffers
// allocated), set up through its own interface without the handshake's exchange and without an
// update thread, on a socket pair whose server side already holds the whole stream under test
// and then its end. A session is single-threaded and waits for nothing: the read loop ends at
// the end of the stream at the latest, and its wait for the update thread returns at once.
class ReadLoopSession {
public:
    static constexpr std::uint16_t side = 64;  // the framebuffer is side x side pixels
    // The longest stream that surely fits into the socket's buffer before the engine reads.
    static constexpr std::size_t longestStream = 65536;

    // With the formats the handshake asks a 32-bit server for: "16 bit" (2-byte pixels, 5 bits
    // a channel) or "32 bit" (4-byte pixels, depth 24).
    ReadLoopSession(bool sixteenBitPixels, const std::uint8_t* stream, std::size_t length);
    // Ends the engine and closes both ends.
    ~ReadLoopSession();
    ReadLoopSession(const ReadLoopSession&) = delete;
    ReadLoopSession& operator=(const ReadLoopSession&) = delete;

    // The read loop, until the stream ends or the loop fails.
    void run();

private:
    void writeServerSide(const std::uint8_t* stream, std::size_t length);
    void takeHandshakeState(bool sixteenBitPixels);

    int serverSocket_ = -1;
    QuietApplication application_;
    std::shared_ptr<SkiffScreen> screen_;
    std::shared_ptr<NetworkConnection> connection_;
    std::unique_ptr<VNCProtocol> engine_;
};

}  // namespace fuzzing
}  // namespace teleskiff
