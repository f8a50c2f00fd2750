/*
 * Builds a protocol engine on one end of a Unix socket pair whose other end already holds the
 * whole test stream and then a write shutdown, and sets the engine's pixel format, framebuffer and
 * channel order directly, so that run() enters the read loop as a finished handshake would leave
 * it. The constructor's order matters: the stream is written before the engine exists, and the
 * handshake state is set only once the engine is made. The destructor ends the engine, then the
 * connection, and closes the server end last.
 */
#include "ReadLoopSession.h"

#include "NetworkConnection.h"
#include "PixelFormat.h"
#include "SkiffScreen.h"
#include "VNCProtocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace teleskiff::fuzzing {

namespace {

// What the handshake asks a server of 32 bits a pixel, depth 24, for.
pixelformat handshakeFormat(bool sixteenBitPixels) {
    // Value-initialised, so every field not set below stays zero; that leaves blue at shift 0,
    // under green and red.
    pixelformat format{};
    format.bitsperpixel = sixteenBitPixels ? 16 : 32;
    format.depth = sixteenBitPixels ? 16 : 24;
    format.truecolourflag = 1;
    if (sixteenBitPixels) {
        format.setMaxima(31, 31, 31);
        format.redshift = 10;
        format.greenshift = 5;
    } else {
        format.setMaxima(255, 255, 255);
        format.redshift = 16;
        format.greenshift = 8;
    }
    return format;
}

}  // namespace

ReadLoopSession::ReadLoopSession(bool sixteenBitPixels, const std::uint8_t* stream, std::size_t length)
    : screen_(std::make_shared<SkiffScreen>()) {
    int ends[2] = {-1, -1};
    // Failing here throws with serverSocket_ still -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw std::runtime_error("no socket pair");
    serverSocket_ = ends[0];
    connection_ = NetworkConnection::withAcceptedSocket(ends[1]);
    // The whole stream sits in the socket buffer before the engine can read anything, so the read
    // loop sees it and then the end of the stream.
    writeServerSide(stream, length);
    engine_ = VNCProtocol::create(screen_, connection_, std::make_shared<platform::plist::Dictionary>(), application_);
    if (!engine_) throw std::runtime_error("no engine");
    takeHandshakeState(sixteenBitPixels);
}

ReadLoopSession::~ReadLoopSession() {
    // The engine goes first, so it ends while the connection it was made with is still held here.
    engine_.reset();
    connection_.reset();
    ::close(serverSocket_);
}

// Everything at once, then the end of the stream.
void ReadLoopSession::writeServerSide(const std::uint8_t* stream, std::size_t length) {
    // Asks for four times the longest stream; the kernel may cap the size, and if the stream still
    // does not fit, the send loop below throws rather than blocking.
    const int bufferSize = 4 * static_cast<int>(longestStream);
    ::setsockopt(serverSocket_, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    std::size_t written = 0;
    while (written < length) {
        // MSG_DONTWAIT turns a full buffer into an error instead of a wait that nothing would end,
        // since no one reads yet; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
        const ssize_t sent = ::send(serverSocket_, stream + written, length - written, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) throw std::runtime_error("the socket buffer could not take the whole stream");
        written += static_cast<std::size_t>(sent);
    }
    ::shutdown(serverSocket_, SHUT_WR);
}

// The handshake's last steps: the pixel format, then the framebuffer, whose resize gives the
// engine its receive and inflate buffers, then the identity channel order.
void ReadLoopSession::takeHandshakeState(bool sixteenBitPixels) {
    protocol& record = engine_->protocolRecord();
    record.pixelformat = handshakeFormat(sixteenBitPixels);
    engine_->updateProtocolPixelformat();
    const auto bytesPerPixel = static_cast<std::uint8_t>(record.pixelformat.bitsperpixel / 8);
    // Resizing is what gives the engine its receive buffer, so a null receivebuffer afterwards
    // counts as a failure, just like a false return. bytesPerPixel is 2 for the 16-bit format and
    // 4 for the 32-bit one.
    if (!screen_->resizeToWidth(side, side, bytesPerPixel, engine_->shader()) || !record.receivebuffer)
        throw std::runtime_error("the framebuffer could not be made");
    record.endiandiffers = 0;
    // The identity order: channels are taken as they are, with no byte swap.
    record.permuteMap = {0, 1, 2, 3};
}

void ReadLoopSession::run() {
    engine_->readFromSocketInBackground();
}

}  // namespace teleskiff::fuzzing
