#include "ServerMessageReader.h"

#include "ClientSocketIO.h"
#include "CopyRectDecoder.h"
#include "EngineApplication.h"
#include "EngineLog.h"
#include "FormattedText.h"
#include "HextileDecoder.h"
#include "PixelOperations.h"
#include "QBXConnectionClosedException.h"
#include "QBXConnectionException.h"
#include "RREDecoder.h"
#include "RawDecoder.h"
#include "RfbEncodings.h"
#include "SkiffScreen.h"
#include "TightDecoder.h"
#include "VNCProtocol.h"
#include "ZRLEDecoder.h"
#include "ZlibDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace teleskiff {

namespace {

constexpr std::uint8_t framebufferUpdateMessage = 0;
constexpr std::uint8_t bellMessage = 2;
constexpr std::uint8_t serverCutTextMessage = 3;

using namespace rfb;

constexpr std::size_t rectangleHeaderSize = FramebufferRectangle::headerSize;
// A rectangle header followed by a 32-bit length (Zlib, ZRLE, Apple's rectangles).
constexpr std::size_t headerWithLength = rectangleHeaderSize + 4;
constexpr std::size_t tileSize = 128;
constexpr std::size_t cutTextPiece = 32768;
// The socket functions count in 32-bit signed sizes; a message may be longer.
constexpr std::size_t largestRead = std::size_t{1} << 30;

// Which first data bytes of an Apple rectangle have been logged, for the whole process.
std::array<std::atomic<bool>, 256> appleSubtypesSeen{};

// The renderer reads and clears the flags on its own thread: a flag that is set already is left
// alone, so its cache line is not taken from the renderer for every rectangle.
void markChanged(std::atomic<std::uint8_t>& flag) {
    if (flag.load(std::memory_order_relaxed) == 0) flag.store(1, std::memory_order_release);
}

// ISO Latin-1 maps every byte to the code point of its value.
std::string latin1ToUtf8(const std::string& latin1) {
    std::string text;
    text.reserve(latin1.size());
    for (const char byte : latin1) {
        const auto value = static_cast<std::uint8_t>(byte);
        if (value < 0x80) {
            text.push_back(byte);
        } else {
            text.push_back(static_cast<char>(0xC0 | value >> 6));
            text.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
    return text;
}

}  // namespace

ServerMessageReader::ServerMessageReader(VNCProtocol& engine, SkiffScreen& screenObject, client* record,
                                         EngineApplication& application)
    : engine_(engine),
      screenObject_(screenObject),
      screen_(*screenObject.screenstruct()),
      protocol_(engine.protocolRecord()),
      client_(record),
      application_(application),
      silenceLimit_(engine.serverSilenceLimit()) {}

void ServerMessageReader::handleNextChunk() {
    if (!protocol_.receivebuffer) throw QBXConnectionException("VNCClient read: could not resize screen");
    const std::int32_t room =
        static_cast<std::int32_t>(std::min<std::size_t>(chunkSize, protocol_.receivebuffersize));
    const std::int32_t got = readFromClient(client_, buffer(), room);
    if (got <= 0)
        throw QBXConnectionClosedException("VNCProtocol read: server seems to have closed the connection.");
    setWindow(0, static_cast<std::size_t>(got));
    while (readable() != 0) {
        handleMessage();
        noteMessageRead();
        postUpdateWhenAsked();
    }
}

// Every whole message counts, however its bytes came: in a chunk of its own, or read while an
// earlier message was being completed. A request therefore never leaves in the middle of an
// update, where a resize it carries would not have reached the framebuffer yet.
void ServerMessageReader::noteMessageRead() {
    if (std::exchange(screenUpdated_, false))
        engine_.noteScreenUpdated();
    else
        engine_.noteServerData();
}

// The renderer asked to be told about the next change; the flag is its request.
void ServerMessageReader::postUpdateWhenAsked() {
    if (screen_.notifyofscreenchanges.exchange(0) != 0) screenObject_.updateNotification();
}

std::uint8_t* ServerMessageReader::buffer() const {
    return protocol_.receivebuffer.get();
}

std::size_t ServerMessageReader::readPosition() const {
    return static_cast<std::size_t>(data() - buffer());
}

std::size_t ServerMessageReader::fillEnd() const {
    return static_cast<std::size_t>(windowEnd() - buffer());
}

void ServerMessageReader::setWindow(std::size_t readPosition, std::size_t fillEnd) {
    showWindow(buffer() + readPosition, buffer() + fillEnd);
}

// Reads the missing bytes, with tilelock released while it waits on the network.
void ServerMessageReader::refill(std::size_t count, const char* label) {
    makeRoomFor(count, label);
    const bool relock = tileGuard_ != nullptr && tileGuard_->owns_lock();
    if (relock) tileGuard_->unlock();
    const bool complete = receiveAtLeast(count - readable(), label);
    if (relock) tileGuard_->lock();
    if (!complete) throw QBXConnectionClosedException(std::string("VNCServer read too few: ") + label);
}

// Takes whatever has arrived, as long as the buffer has room, until at least `count` more bytes
// are in: the next parts of the update are then mostly here already, and a rectangle of many
// small parts costs one receive call per buffer, not one per part.
bool ServerMessageReader::receiveAtLeast(std::size_t count, const char* label) {
    std::size_t fill = fillEnd();
    const std::size_t target = fill + count;
    while (fill < target) {
        const std::size_t room = std::min<std::size_t>(protocol_.receivebuffersize - fill, largestRead);
        const std::int32_t got = receiveInMessage(buffer() + fill, room, label);
        if (got <= 0) return false;
        fill += static_cast<std::size_t>(got);
        showWindow(data(), buffer() + fill);
    }
    return true;
}

// A long run of bytes for one place (a Raw rectangle's rows in the framebuffer) goes there from
// the connection directly, past the buffer: what the buffer already holds is copied, the rest is
// received in place. The place may be the framebuffer, so tilelock stays held while bytes land
// there and is let go only while the connection is waited for.
void ServerMessageReader::readInto(std::uint8_t* destination, std::size_t count, const char* label) {
    const std::size_t held = readable();
    if (count <= held || count < static_cast<std::size_t>(chunkSize)) {
        ensure(count, label);
        std::memcpy(destination, data(), count);
        consume(count);
        return;
    }
    std::memcpy(destination, data(), held);
    setWindow(0, 0);
    for (std::size_t received = held; received < count;) {
        const std::size_t wanted = std::min(count - received, largestRead);
        const std::int32_t got = receiveInMessage(destination + received, wanted, label);
        if (got <= 0) throw QBXConnectionClosedException(std::string("VNCServer read too few: ") + label);
        received += static_cast<std::size_t>(got);
    }
}

// The rows of a large rectangle narrower than the framebuffer, straight from the connection into
// their places: what the buffer holds is copied, the rest arrives row after row, as many rows a
// call as the kernel has bytes for. Bytes then cross memory once, not twice.
void ServerMessageReader::readRowsInto(std::uint8_t* destination, std::size_t rowLength, std::size_t rows,
                                       std::size_t stride, const char* label) {
    if (client_->readStream != nullptr || rowLength * rows < static_cast<std::size_t>(chunkSize)) {
        RectangleInput::readRowsInto(destination, rowLength, rows, stride, label);
        return;
    }
    std::size_t row = 0;
    std::size_t column = 0;  // the next byte's place in its row
    const auto advance = [&](std::size_t count) {
        column += count;
        row += column / rowLength;
        column %= rowLength;
    };
    while (row < rows && readable() != 0) {
        const std::size_t count = std::min(rowLength - column, readable());
        std::memcpy(destination + row * stride + column, data(), count);
        consume(count);
        advance(count);
    }
    if (row == rows) return;
    setWindow(0, 0);
    constexpr std::size_t rowsPerCall = 64;
    std::array<iovec, rowsPerCall> places;
    while (row < rows) {
        std::size_t count = 0;
        for (std::size_t next = row; next < rows && count < rowsPerCall; ++next, ++count) {
            const std::size_t offset = next == row ? column : 0;
            places[count] = {destination + next * stride + offset, rowLength - offset};
        }
        const std::int32_t got = receiveInMessage(places.data(), static_cast<int>(count), label);
        if (got <= 0) throw QBXConnectionClosedException(std::string("VNCServer read too few: ") + label);
        advance(static_cast<std::size_t>(got));
    }
}

std::int32_t ServerMessageReader::receiveInMessage(const iovec* places, int count, const char* label) {
    for (;;) {
        if (const auto got = readAvailableFromClient(client_, places, count)) return *got;
        waitForServerData(label);
    }
}

// One read of the rest of a message: whatever has arrived, else the first bytes to come, as long
// as they come within the silence limit.
std::int32_t ServerMessageReader::receiveInMessage(std::uint8_t* destination, std::size_t size, const char* label) {
    for (;;) {
        if (const auto got = readAvailableFromClient(client_, destination, static_cast<std::int32_t>(size))) return *got;
        waitForServerData(label);
    }
}

// Returns once a read will not block (bytes are there, or the stream has ended), with tilelock
// let go while it waits. A server that is still there but sends nothing more of a message it
// began would otherwise hold the connection, and the picture, for ever.
void ServerMessageReader::waitForServerData(const char* label) {
    const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(silenceLimit_);
    const bool relock = tileGuard_ != nullptr && tileGuard_->owns_lock();
    if (relock) tileGuard_->unlock();
    const int ready = waitForClientData(client_, static_cast<long>(limit.count() / 1000000),
                                        static_cast<long>(limit.count() % 1000000));
    if (relock) tileGuard_->lock();
    if (ready < 0) throw QBXConnectionClosedException(std::string("VNCServer read too few: ") + label);
    if (ready == 0)
        throw QBXConnectionClosedException(
            formattedText("VNCProtocol read: server stopped sending in the middle of %s (no byte for %g s)", label,
                          std::chrono::duration<double>(silenceLimit_).count()));
}

// Honest servers can send a large rectangle that starts late in a chunk: the unconsumed bytes
// move to the front first, and the buffer grows only when that is not enough.
void ServerMessageReader::makeRoomFor(std::size_t count, const char* label) {
    if (count > receiveLimit()) {
        ENGINE_LOG_FOR(&engine_, "%zu bytes announced for %s", count, label);
        throw QBXConnectionException(std::string("VNCProtocol read: message too long: ") + label);
    }
    if (readPosition() + count <= protocol_.receivebuffersize) return;
    const std::size_t unconsumed = readable();
    std::memmove(buffer(), data(), unconsumed);
    if (count > protocol_.receivebuffersize) growBuffer(count);
    setWindow(0, unconsumed);
}

// A legal rectangle may cover the whole framebuffer: its pixels as Raw, or a full inflate
// buffer's worth compressed at zlib's worst, after its header and length, must always fit. No
// length the server can announce is longer than 32 bits.
std::size_t ServerMessageReader::receiveLimit() const {
    const std::size_t largestRectangle = compressBound(protocol_.zlibbuffersize) + headerWithLength;
    return std::min<std::size_t>(std::max(smallestReceiveLimit, largestRectangle),
                                 std::numeric_limits<std::uint32_t>::max());
}

// The buffer starts at one chunk's size; it grows at least by half each time, so a stream of
// slowly growing messages does not copy it over and over, but never beyond the limit. The caller
// shows the window in the new buffer.
void ServerMessageReader::growBuffer(std::size_t size) {
    const std::size_t current = protocol_.receivebuffersize;
    const std::size_t target = std::max(size, std::min(current + current / 2, receiveLimit()));
    void* grown = std::realloc(protocol_.receivebuffer.get(), target);
    if (grown == nullptr) throw QBXConnectionException("VNCProtocol read: out of memory");
    (void)protocol_.receivebuffer.release();
    protocol_.receivebuffer.reset(static_cast<std::uint8_t*>(grown));
    protocol_.receivebuffersize = static_cast<std::uint32_t>(target);
}

DecoderContext ServerMessageReader::decoderContext() {
    return DecoderContext{*this, screen_, protocol_, &engine_};
}

void ServerMessageReader::rewindWhenEmpty() {
    if (readable() == 0) setWindow(0, 0);
}

std::vector<std::uint8_t> ServerMessageReader::takeUnconsumedBytes() {
    return std::vector<std::uint8_t>(data(), windowEnd());
}

// The resize replaced the receive buffer, possibly by a smaller one.
void ServerMessageReader::restoreUnconsumedBytes(const std::vector<std::uint8_t>& saved) {
    if (!protocol_.receivebuffer) throw QBXConnectionException("VNCClient read: could not resize screen");
    if (saved.size() > protocol_.receivebuffersize) growBuffer(saved.size());
    if (!saved.empty()) std::memcpy(buffer(), saved.data(), saved.size());
    setWindow(0, saved.size());
}

void ServerMessageReader::handleMessage() {
    switch (*data()) {
        case framebufferUpdateMessage:
            handleFramebufferUpdate();
            break;
        case bellMessage:
            handleBell();
            break;
        case serverCutTextMessage:
            handleServerCutText();
            break;
        default:
            handleUnknownMessage();
    }
}

void ServerMessageReader::handleBell() {
    ensure(1, "RFB_SCMSG_Bell");
    consume(1);
    application_.beep();
}

// The text is taken in pieces, so a long text needs no buffer of its length; beyond the cap the
// rest is read and dropped.
void ServerMessageReader::handleServerCutText() {
    ensure(8, "RFB_SCMSG_ServerCutText");
    skip(4);
    std::size_t remaining = u32();
    std::string latin1;
    while (remaining > 0) {
        const std::size_t piece = std::min(remaining, cutTextPiece);
        ensure(piece, "RFB_SCMSG_ServerCutText2");
        const std::size_t kept = std::min(piece, cutTextCap - latin1.size());
        latin1.append(reinterpret_cast<const char*>(data()), kept);
        consume(piece);
        rewindWhenEmpty();
        remaining -= piece;
    }
    latin1.resize(std::strlen(latin1.c_str()));
    application_.copyStringToPasteboard(latin1ToUtf8(latin1));
}

void ServerMessageReader::handleUnknownMessage() {
    const std::uint8_t* bytes = data();
    const std::size_t count = readable();
    ENGINE_LOG_FOR(&engine_, "Got unknown message %02x", bytes[0]);
    for (std::size_t index = 0; index < count; ++index) {
        const unsigned next = index + 1 < count ? bytes[index + 1] : 0;
        ENGINE_LOG_FOR(&engine_, "%04d %8d %08x", static_cast<int>(index * 4), static_cast<int>(next),
                       static_cast<unsigned>(bytes[index]));
    }
    throw QBXConnectionException("VNCProtocol read: Got unknown message");
}

void ServerMessageReader::handleFramebufferUpdate() {
    ensure(4, "RFB_SCMSG_FramebufferUpdate");
    skip(2);
    const std::uint32_t count = u16();
    std::unique_lock tileGuard(screen_.tilelock);
    tileGuard_ = &tileGuard;
    screen_.updateinprogress.store(1);
    try {
        for (std::uint32_t index = 0; index < count; ++index) {
            if (!handleRectangle(index, count)) break;
        }
    } catch (...) {
        tileGuard_ = nullptr;
        screen_.updateinprogress.store(0);
        throw;
    }
    tileGuard_ = nullptr;
    screen_.updateinprogress.store(0);
}

bool ServerMessageReader::handleRectangle(std::uint32_t index, std::uint32_t count) {
    const Rectangle rect = readRectangleHeader();
    const bool drawing = isDrawingEncoding(rect.encoding) && rect.w != 0 && rect.h != 0;
    if (drawing) checkBounds(rect, index, count);
    bool last = false;
    bool resized = false;
    // Each decoder starts with the read position at the rectangle's header.
    switch (rect.encoding) {
        case encodingRaw:
            RawDecoder(decoderContext()).decode(rect);
            break;
        case encodingCopyRect:
            CopyRectDecoder(decoderContext()).decode(rect);
            break;
        case encodingRRE:
            RREDecoder(decoderContext()).decode(rect);
            break;
        case encodingHextile:
            HextileDecoder(decoderContext()).decode(rect);
            break;
        case encodingZlib:
            ZlibDecoder(decoderContext()).decode(rect);
            break;
        case encodingZRLE:
            ZRLEDecoder(decoderContext()).decode(rect);
            break;
        case encodingTight:
            TightDecoder(decoderContext()).decode(rect);
            break;
        case encodingAppleMVS:
            skipAppleRectangle(rect);
            break;
        case encodingResolutionChange:
            changeResolution(rect);
            resized = true;
            break;
        case encodingLastRectangle:
            ensure(rectangleHeaderSize, "RFBMessageEncodingLastRectangle");
            skip(rectangleHeaderSize);
            last = true;
            break;
        case encodingPointerPos:
            skipPointerPosition();
            break;
        case encodingRichCursor:
            skipRichCursor(rect);
            break;
        case encodingPixelFormatChange:
            changePixelFormat(rect);
            resized = true;
            break;
        default:
            refuseEncoding(rect);
    }
    if (!resized) {
        rewindWhenEmpty();
        if (drawing) markTiles(rect);
    }
    if (drawing || resized) screenUpdated_ = true;
    markChanged(screen_.screenhaschanged);
    return !last;
}

ServerMessageReader::Rectangle ServerMessageReader::readRectangleHeader() {
    ensure(rectangleHeaderSize, "RFBMessageFramebufferUpdateRectangle");
    // Only read here: the decoder consumes the header itself.
    BigEndianCursor header({data(), rectangleHeaderSize});
    return Rectangle::read(header);
}

// In 32 bits, so that a 16-bit x + w cannot wrap.
void ServerMessageReader::checkBounds(const Rectangle& rect, std::uint32_t index, std::uint32_t count) {
    const std::uint32_t width = screen_.width;
    const std::uint32_t height = screen_.height;
    if (rect.x < width && rect.y < height && std::uint32_t{rect.x} + rect.w <= width &&
        std::uint32_t{rect.y} + rect.h <= height) [[likely]]
        return;
    refuseOutOfBounds(rect, index, count);
}

void ServerMessageReader::refuseOutOfBounds(const Rectangle& rect, std::uint32_t index, std::uint32_t count) {
    const std::uint32_t width = screen_.width;
    const std::uint32_t height = screen_.height;
    ENGINE_LOG_FOR(&engine_,
                   "Failure: %4dx%-4d @%1d depth: x,y,w,h: %4d %4d %4d %4d %08x  (n,numberofrectangles)(%2d/%4d)",
                   static_cast<int>(width), static_cast<int>(height), static_cast<int>(screen_.bytesperpixel.load()),
                   rect.x, rect.y, rect.w, rect.h, static_cast<unsigned>(rect.encoding), static_cast<int>(index),
                   static_cast<int>(count));
    ENGINE_LOG_FOR(&engine_, "Failure: (x,y) %4d/%4d  (ys,ye,xs,xe) %3d %3d %3d %3d screen:(%d/%d)",
                   static_cast<int>(rect.x / tileSize), static_cast<int>(rect.y / tileSize),
                   static_cast<int>(rect.y / tileSize), static_cast<int>((rect.y + rect.h - 1) / tileSize),
                   static_cast<int>(rect.x / tileSize), static_cast<int>((rect.x + rect.w - 1) / tileSize),
                   static_cast<int>(width), static_cast<int>(height));
    throw QBXConnectionException("VNCProtocol read: Rectangle of weird size received");
}

void ServerMessageReader::markTiles(const Rectangle& rect) {
    for (std::size_t row = rect.y / tileSize; row <= (rect.y + rect.h - 1u) / tileSize; ++row) {
        for (std::size_t column = rect.x / tileSize; column <= (rect.x + rect.w - 1u) / tileSize; ++column)
            markChanged(screen_.tilehaschanged[row * screen_.tilesx + column]);
    }
}

void ServerMessageReader::skipPointerPosition() {
    ENGINE_LOG_FOR(&engine_, "Cursor Position encoding");
    ensure(rectangleHeaderSize, "RFBMessageEncodingPointerPos");
    skip(rectangleHeaderSize);
}

void ServerMessageReader::skipRichCursor(const Rectangle& rect) {
    ENGINE_LOG_FOR(&engine_, "Rich Cursor encoding");
    ensure(rectangleHeaderSize, "RFBMessageEncodingRichCursor");
    skip(rectangleHeaderSize);
    const std::size_t length = std::size_t{rect.w} * rect.h * protocol_.tightcompressedpixelsize +
                               std::size_t{rect.h} * ((rect.w + 7u) / 8u);
    ensure(length, "RFBMessageEncodingRichCursor");
    consume(length);
}

void ServerMessageReader::changeResolution(const Rectangle& rect) {
    ensure(rectangleHeaderSize, "RFBMessageEncodingResolutionChange");
    skip(rectangleHeaderSize);
    tileGuard_->unlock();
    if (rect.w < 16 || rect.h < 16)
        throw QBXConnectionException(
            formattedText("VNCClient read: server send invalid framebuffer size %d x %d", rect.w, rect.h));
    const std::vector<std::uint8_t> saved = takeUnconsumedBytes();
    if (!screenObject_.resizeToWidth(rect.w, rect.h, screen_.bytesperpixel))
        throw QBXConnectionException("VNCClient read: could not resize screen");
    relockAfterResize(saved);
}

// Xvnc answers the pseudo-encoding in its first update with an empty rectangle and no format
// after it; such a rectangle changes nothing.
void ServerMessageReader::changePixelFormat(const Rectangle& rect) {
    if (rect.w == 0 && rect.h == 0) {
        ensure(rectangleHeaderSize, "RFBMessageEncodingPixelFormatChange");
        skip(rectangleHeaderSize);
        rewindWhenEmpty();
        return;
    }
    ensure(rectangleHeaderSize + sizeof(pixelformat), "RFBMessageEncodingPixelFormatChange");
    skip(rectangleHeaderSize);
    // Kept as it travels, maxima big-endian.
    pixelformat format{};
    std::memcpy(&format, data(), sizeof format);
    skip(sizeof format);
    ENGINE_LOG_FOR(&engine_, "Depth changed to: %d", format.depth);
    tileGuard_->unlock();
    if (!format.isWritableByDecoders()) {
        ENGINE_LOG_FOR(&engine_, "Pixel format change to %d bits per pixel, depth %d refused", format.bitsperpixel,
                       format.depth);
        throw QBXConnectionException("VNCClient start: unsupported bit depth");
    }
    protocol_.pixelformat = format;
    engine_.updateProtocolPixelformat();
    const std::vector<std::uint8_t> saved = takeUnconsumedBytes();
    if (!screenObject_.resizeToWidth(screen_.width, screen_.height, static_cast<std::uint8_t>(format.bitsperpixel / 8),
                                     engine_.shader()))
        throw QBXConnectionException("VNCClient read: could not resize screen2");
    relockAfterResize(saved);
}

void ServerMessageReader::relockAfterResize(const std::vector<std::uint8_t>& saved) {
    tileGuard_->lock();
    restoreUnconsumedBytes(saved);
}

void ServerMessageReader::skipAppleRectangle(const Rectangle& rect) {
    ensure(headerWithLength, "RFBMessageEncodingAppleMVS read RFBRect");
    skip(rectangleHeaderSize);
    const std::size_t length = u32();
    ensure(length, "RFBMessageEncodingAppleMVS length error");
    if (length == 0) return;
    const std::uint8_t subtype = *data();
    if (!appleSubtypesSeen[subtype].exchange(true)) ENGINE_LOG_FOR(&engine_, "Haventseen encoding:%d", subtype);
    if (subtype == 0) {
        const InflateStream::Result result = protocol_.zstream.inflateAll(data() + 1, length - 1,
                                                                          protocol_.zlibbuffer.get(), protocol_.zlibbuffersize);
        if (!result.ok) {
            const z_stream* stream = protocol_.zstream.get();
            ENGINE_LOG_FOR(&engine_, "Zlib error: %d %d %d %d", static_cast<int>(stream->total_in),
                           static_cast<int>(stream->total_out), static_cast<int>(stream->avail_out),
                           static_cast<int>(std::size_t{rect.w} * rect.h * screen_.bytesperpixel));
            throw QBXConnectionException("VNCClient start: zlibread error");
        }
    }
    consume(length);
}

void ServerMessageReader::refuseEncoding(const Rectangle& rect) {
    ENGINE_LOG_FOR(&engine_, "Unknown encoding: %08x", static_cast<unsigned>(rect.encoding));
    throw QBXConnectionException("VNCProtocol read: Got unknown encoding");
}

}  // namespace teleskiff
