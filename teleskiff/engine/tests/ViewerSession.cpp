/*
 * Runs the engine against a real loopback server. The constructor connects, does the handshake on
 * the calling thread, keeps the negotiated pixel format and starts the read loop on an async
 * thread. Framebuffer copies are split into channels by that format. Both the destructor and
 * disconnect close the transport first, since that is what lets the read loop return.
 */
#include "ViewerSession.h"

#include "ChannelLayout.h"
#include "ProtocolRig.h"
#include "TestPreferences.h"

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace teleskiff {

namespace {

// Maxima and shifts of the three channels, in red, green, blue order, as the split of each pixel
// needs them.
ChannelLayout layoutOf(const pixelformat& format) {
    return {{format.redMaximum(), format.greenMaximum(), format.blueMaximum()},
            {format.redshift, format.greenshift, format.blueshift}};
}

// Pixels lie in the byte order the handshake asked for, which is the host's.
std::uint32_t pixelValue(const std::uint8_t* bytes, std::size_t size) {
    // Two-byte pixels are read as 16 bits; any other size is read as four bytes.
    if (size == 2) {
        std::uint16_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

ViewerSession::ViewerSession(std::uint16_t port, const char* colourDepth, platform::plist::Array encodingTypes) {
    connection_ = NetworkConnection::withHosts({"127.0.0.1"}, port);
    if (!connection_->connectWithSettings(TestPreferences::hostSettings("None")))
        throw std::runtime_error("no connection to port " + std::to_string(port));
    platform::plist::Dictionary settings{{"hostname", "peer"},
                                         {"colordepthindex", ProtocolRig::colourDepthIndex(colourDepth)}};
    if (!encodingTypes.empty()) settings.emplace("encodingtypes", std::move(encodingTypes));
    engine_ = VNCProtocol::create(screen_, connection_, std::make_shared<platform::plist::Dictionary>(settings),
                                  application_);
    if (!engine_) throw std::runtime_error("no engine");
    if (!engine_->setupProtocol()) throw std::runtime_error("the handshake failed");
    // Read only after the handshake, which fills in the protocol record's pixel format.
    format_ = engine_->protocolRecord().pixelformat;
    loop_ = std::async(std::launch::async, [this] { engine_->readFromSocketInBackground(); });
}

ViewerSession::~ViewerSession() {
    connection_->disconnect();
    if (loop_.valid()) loop_.wait();
}

ChannelImage ViewerSession::framebuffer() const {
    skiffscreen* record = screen_->screenstruct();
    // Both locks are held for the whole copy, geometry first, so size, stride and memory stay
    // consistent while the pixels are read.
    std::lock_guard geometry(record->screenlock);
    std::lock_guard tiles(record->tilelock);
    const ChannelLayout layout = layoutOf(format_);
    const std::size_t pixelSize = record->bytesperpixel;
    ChannelImage image;
    image.width = record->width;
    image.height = record->height;
    image.maxima = layout.maxima;
    image.pixels.reserve(image.width * image.height);
    for (std::size_t y = 0; y < image.height; ++y) {
        // Rows are stepped by bytesperrow, not by width times pixel size.
        const std::uint8_t* row = record->localmemory + y * record->bytesperrow;
        for (std::size_t x = 0; x < image.width; ++x)
            image.pixels.push_back(layout.split(pixelValue(row + x * pixelSize, pixelSize)));
    }
    return image;
}

void ViewerSession::send(std::vector<std::uint8_t> message) {
    connection_->writeQueue()->push(std::move(message));
}

bool ViewerSession::disconnect(std::chrono::milliseconds patience) {
    connection_->disconnect();
    // False when the loop is still running after `patience`; the future then stays valid, so the
    // destructor waits on it again.
    return loop_.wait_for(patience) == std::future_status::ready;
}

}  // namespace teleskiff
