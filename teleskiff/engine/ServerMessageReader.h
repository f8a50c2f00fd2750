#pragma once

#include "DecoderContext.h"
#include "FramebufferRectangle.h"
#include "RectangleInput.h"

#include <sys/uio.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace teleskiff {

class EngineApplication;
class SkiffScreen;
class VNCProtocol;
struct client;
struct skiffscreen;
struct protocol;

// The read loop's work on one connection: receives the server's bytes chunk by chunk into the
// engine's receive buffer and handles the server messages in them, decoding FramebufferUpdates
// into the framebuffer under its tilelock. Every failure is raised as one of the engine's
// exceptions; tilelock is never left held.
class ServerMessageReader final : private RectangleInput {
public:
    // The receive buffer grows as messages need it, up to the limit: this, or more when a
    // rectangle covering the whole framebuffer needs more. Longer messages end the connection.
    static constexpr std::size_t smallestReceiveLimit = 64u << 20;
    // Cut text beyond this many bytes is read and discarded.
    static constexpr std::size_t cutTextCap = 4u << 20;
    // One read of the loop takes at most this much: on a busy connection every read costs a call
    // into the kernel, and a TCP socket with its 90000-byte receive buffer holds up to twice that.
    // The receive buffer starts with room for one read.
    static constexpr std::int32_t chunkSize = 131072;

    ServerMessageReader(VNCProtocol& engine, SkiffScreen& screenObject, client* record,
                        EngineApplication& application);

    // Reads one chunk and handles every message that starts in it, reading whatever more the
    // messages need.
    void handleNextChunk();

private:
    using Rectangle = FramebufferRectangle;

    // The receive buffer, which is also the decoders' input: its window is the bytes from the
    // read position up to the fill end.
    std::uint8_t* buffer() const;
    std::size_t readPosition() const;
    std::size_t fillEnd() const;
    void setWindow(std::size_t readPosition, std::size_t fillEnd);
    void refill(std::size_t count, const char* label) override;
    DecoderContext decoderContext();
    bool receiveAtLeast(std::size_t count, const char* label);
    std::int32_t receiveInMessage(std::uint8_t* destination, std::size_t size, const char* label);
    std::int32_t receiveInMessage(const iovec* places, int count, const char* label);
    void readInto(std::uint8_t* destination, std::size_t count, const char* label) override;
    void readRowsInto(std::uint8_t* destination, std::size_t rowLength, std::size_t rows, std::size_t stride,
                      const char* label) override;
    void waitForServerData(const char* label);
    void makeRoomFor(std::size_t count, const char* label);
    std::size_t receiveLimit() const;
    void growBuffer(std::size_t size);
    void rewindWhenEmpty();
    std::vector<std::uint8_t> takeUnconsumedBytes();
    void restoreUnconsumedBytes(const std::vector<std::uint8_t>& saved);

    // Server messages.
    void handleMessage();
    void handleBell();
    void handleServerCutText();
    [[noreturn]] void handleUnknownMessage();
    void handleFramebufferUpdate();
    void noteMessageRead();
    void postUpdateWhenAsked();

    // Rectangles, with tilelock held; false after the last-rectangle marker.
    bool handleRectangle(std::uint32_t index, std::uint32_t count);
    Rectangle readRectangleHeader();
    void checkBounds(const Rectangle& rect, std::uint32_t index, std::uint32_t count);
    [[noreturn]] void refuseOutOfBounds(const Rectangle& rect, std::uint32_t index, std::uint32_t count);
    void markTiles(const Rectangle& rect);
    void skipPointerPosition();
    void skipRichCursor(const Rectangle& rect);
    void changeResolution(const Rectangle& rect);
    void changePixelFormat(const Rectangle& rect);
    void skipAppleRectangle(const Rectangle& rect);
    [[noreturn]] void refuseEncoding(const Rectangle& rect);
    void relockAfterResize(const std::vector<std::uint8_t>& saved);

    VNCProtocol& engine_;
    SkiffScreen& screenObject_;
    skiffscreen& screen_;
    protocol& protocol_;
    client* client_;
    EngineApplication& application_;
    std::unique_lock<std::mutex>* tileGuard_ = nullptr;  // set while a FramebufferUpdate holds tilelock
    const std::chrono::milliseconds silenceLimit_;  // within a message
    bool screenUpdated_ = false;  // the message being read drew into the framebuffer or resized it
};

}  // namespace teleskiff
