/*
 * Records one RFB session from a server on loopback. The constructor connects and runs the whole
 * handshake synchronously, ending with SetPixelFormat and SetEncodings. start sends a full-screen
 * request and hands the socket to a thread that appends every received byte to the recording's
 * stream and sends an incremental request at each interval. stopping_ and received_ are atomics
 * shared with that thread; failure_ and the stream are read only after finish joins it. finish
 * then cuts the stream at the last complete message with RfbStreamParser.
 */
#include "RfbSessionRecorder.h"

#include "BigEndianCursor.h"
#include "RfbStreamParser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace teleskiff {

namespace {

// The engine's update thread asks about this often.
constexpr std::chrono::microseconds requestInterval{16420};
// Each recv asks for at most 65536 bytes.
constexpr std::size_t readPiece = 1 << 16;

// Depth is set equal to bits per pixel, all three channels share one maximum, and blue always sits
// at shift 0.
pixelformat engineFormat(std::uint8_t bitsPerPixel, std::uint16_t maximum, std::uint8_t redShift,
                         std::uint8_t greenShift) {
    pixelformat format{};
    format.bitsperpixel = bitsPerPixel;
    format.depth = bitsPerPixel;
    format.truecolourflag = 1;
    format.setMaxima(maximum, maximum, maximum);
    format.redshift = redShift;
    format.greenshift = greenShift;
    format.blueshift = 0;
    return format;
}

}  // namespace

pixelformat RfbSessionRecorder::thirtyTwoBitFormat() {
    return engineFormat(32, 255, 16, 8);
}

pixelformat RfbSessionRecorder::sixteenBitFormat() {
    return engineFormat(16, 31, 10, 5);
}

RfbSessionRecorder::RfbSessionRecorder(std::uint16_t port, Request request) : request_(std::move(request)) {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) throw std::runtime_error("recorder: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // No destructor runs when the constructor throws, so each failure path here closes the socket
    // itself.
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket_);
        throw std::runtime_error("recorder: cannot connect to port " + std::to_string(port));
    }
    try {
        handshake();
    } catch (...) {
        ::close(socket_);
        throw;
    }
}

RfbSessionRecorder::~RfbSessionRecorder() {
    stopping_ = true;
    if (recorder_.joinable()) recorder_.join();
    if (socket_ >= 0) ::close(socket_);
}

void RfbSessionRecorder::readExactly(void* buffer, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t got = ::recv(socket_, bytes, count, 0);
        // EINTR is retried; a zero return (the peer closed) or any other error throws.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("recorder: the server closed the connection in the handshake");
        bytes += got;
        count -= static_cast<std::size_t>(got);
    }
}

void RfbSessionRecorder::writeAll(const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
        const ssize_t sent = ::send(socket_, bytes, count, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) throw std::runtime_error("recorder: cannot write to the server");
        bytes += sent;
        count -= static_cast<std::size_t>(sent);
    }
}

void RfbSessionRecorder::handshake() {
    char version[12];
    readExactly(version, sizeof version);
    // Only the first 8 bytes are compared, so any 3.x version string passes; the reply always
    // claims 3.8.
    if (std::memcmp(version, "RFB 003.", 8) != 0) throw std::runtime_error("recorder: not an RFB server");
    writeAll("RFB 003.008\n", 12);
    std::uint8_t typeCount = 0;
    readExactly(&typeCount, 1);
    std::vector<std::uint8_t> types(typeCount);
    readExactly(types.data(), types.size());
    // Security type 1 is None; the client picks it and then expects a SecurityResult of zero.
    if (std::find(types.begin(), types.end(), std::uint8_t{1}) == types.end())
        throw std::runtime_error("recorder: the server does not offer security None");
    const std::uint8_t none = 1;
    writeAll(&none, 1);
    std::uint8_t result[4];
    readExactly(result, sizeof result);
    if (BigEndianCursor(result).u32() != 0) throw std::runtime_error("recorder: the server refused security None");
    // ClientInit with the shared flag set asks the server to keep its other clients connected.
    const std::uint8_t shared = 1;
    writeAll(&shared, 1);

    // 24 = 2 + 2 + 16 + 4: width, height, the server's 16-byte pixel format and the name length;
    // the server's format is skipped because the requested one replaces it.
    std::uint8_t serverInit[24];
    readExactly(serverInit, sizeof serverInit);
    BigEndianCursor fields(serverInit);
    recording_.width = fields.u16();
    recording_.height = fields.u16();
    fields.skip(sizeof(pixelformat));
    recording_.serverName.resize(fields.u32());
    readExactly(recording_.serverName.data(), recording_.serverName.size());
    recording_.format = request_.format;
    recording_.encodings = request_.encodings;

    // SetPixelFormat: type 0, three padding bytes, then the format's bytes copied as they are, so
    // they must already be in wire order.
    std::uint8_t setPixelFormat[20] = {0};
    std::memcpy(setPixelFormat + 4, &request_.format, sizeof request_.format);
    writeAll(setPixelFormat, sizeof setPixelFormat);
    // SetEncodings: type 2, one padding byte, a big-endian count, then each encoding as a
    // big-endian 32-bit value.
    std::vector<std::uint8_t> setEncodings = {2, 0, static_cast<std::uint8_t>(request_.encodings.size() >> 8),
                                              static_cast<std::uint8_t>(request_.encodings.size())};
    for (const std::int32_t encoding : request_.encodings) {
        const std::uint32_t wire = htonl(static_cast<std::uint32_t>(encoding));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&wire);
        setEncodings.insert(setEncodings.end(), bytes, bytes + 4);
    }
    writeAll(setEncodings.data(), setEncodings.size());
}

void RfbSessionRecorder::sendUpdateRequest(bool incremental) {
    // FramebufferUpdateRequest (type 3) for the whole screen from 0,0, with width and height
    // big-endian.
    const std::uint8_t message[10] = {3,
                                      static_cast<std::uint8_t>(incremental ? 1 : 0),
                                      0,
                                      0,
                                      0,
                                      0,
                                      static_cast<std::uint8_t>(recording_.width >> 8),
                                      static_cast<std::uint8_t>(recording_.width),
                                      static_cast<std::uint8_t>(recording_.height >> 8),
                                      static_cast<std::uint8_t>(recording_.height)};
    writeAll(message, sizeof message);
}

void RfbSessionRecorder::start() {
    // The full request goes out before the thread starts, so the first update covers the whole
    // screen.
    sendUpdateRequest(false);
    recorder_ = std::thread([this] { record(); });
}

// Reads whatever arrives and asks for the next incremental update at every interval, as the
// engine's update thread does.
void RfbSessionRecorder::record() {
    std::vector<std::uint8_t>& stream = recording_.stream;
    auto nextRequest = std::chrono::steady_clock::now() + requestInterval;
    try {
        while (!stopping_) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= nextRequest) {
                sendUpdateRequest(true);
                nextRequest = now + requestInterval;
            }
            pollfd readable{socket_, POLLIN, 0};
            // duration_cast truncates, and the extra millisecond keeps poll from spinning on a
            // zero timeout when less than 1 ms remains.
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextRequest - now).count();
            if (::poll(&readable, 1, static_cast<int>(wait) + 1) <= 0) continue;
            const std::size_t filled = stream.size();
            // The vector grows by a full piece for recv to write into, then shrinks to what
            // actually arrived, so a failed read leaves it unchanged.
            stream.resize(filled + readPiece);
            const ssize_t got = ::recv(socket_, stream.data() + filled, readPiece, 0);
            stream.resize(filled + static_cast<std::size_t>(got > 0 ? got : 0));
            received_ = stream.size();
            if (got == 0) throw std::runtime_error("recorder: the server closed the connection");
            if (got < 0 && errno != EINTR) throw std::runtime_error("recorder: read failed");
        }
    } catch (const std::exception& failure) {
        // The thread ends at its first failure; finish rethrows the message once it has joined.
        failure_ = failure.what();
    }
}

bool RfbSessionRecorder::waitForFirstBytes(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Checks every 10 ms and returns false only after the deadline has passed with nothing
    // received.
    while (received_ == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

RfbSessionRecording RfbSessionRecorder::finish() {
    stopping_ = true;
    // Joining before failure_ and the stream are read makes the thread's writes visible here.
    if (recorder_.joinable()) recorder_.join();
    ::close(socket_);
    socket_ = -1;
    if (!failure_.empty()) throw std::runtime_error(failure_);
    const RfbStreamSummary summary =
        RfbStreamParser(recording_.width, recording_.height, recording_.format).parse(recording_.stream);
    // Drops a trailing partial message; the parser also throws on an unknown message or encoding.
    recording_.stream.resize(summary.completeLength);
    return std::move(recording_);
}

}  // namespace teleskiff
