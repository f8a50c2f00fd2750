#pragma once

#include "ChannelImage.h"
#include "NetworkConnection.h"
#include "PixelFormat.h"
#include "ScriptedApplication.h"
#include "SkiffScreen.h"
#include "VNCProtocol.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace teleskiff {

// The engine connected to a real server on loopback, as the viewer runs it: handshake on the
// calling thread, then the read loop on a thread of its own, with the update thread asking for
// updates. The test reads the framebuffer and what reached the application.
class ViewerSession {
public:
    // `colourDepth` is one of ProtocolRig's colour depths; `encodingTypes` the host settings'
    // "encodingtypes" (none: only the tail every list ends with). Throws std::runtime_error when
    // the connection or the handshake fails. Needs ProtocolRig::useTestPreferences() first.
    ViewerSession(std::uint16_t port, const char* colourDepth, platform::plist::Array encodingTypes = {});
    // Disconnects and waits for the read loop.
    ~ViewerSession();
    ViewerSession(const ViewerSession&) = delete;
    ViewerSession& operator=(const ViewerSession&) = delete;

    // The pixel format the handshake asked the server for.
    const pixelformat& pixelFormat() const { return format_; }
    // The framebuffer's pixels, read under its locks, split by that pixel format.
    ChannelImage framebuffer() const;
    // A client message for the update thread to send.
    void send(std::vector<std::uint8_t> message);
    // Ends the connection from our side; true once the read loop has returned.
    bool disconnect(std::chrono::milliseconds patience);

    ScriptedApplication& application() { return application_; }
    SkiffScreen& screen() { return *screen_; }
    const std::shared_ptr<SkiffScreen>& screenObject() const { return screen_; }
    // The transport, whose write queue the update thread drains, as input managers use it.
    NetworkConnection& connection() { return *connection_; }
    std::shared_ptr<MTQueue> writeQueue() const { return connection_->writeQueue(); }
    // The server type the handshake reported ("Generic", "Mac (Tiger)", "Mac (Leopard)").
    const std::string& serverType() const { return engine_->serverType(); }

private:
    ScriptedApplication application_;
    std::shared_ptr<SkiffScreen> screen_ = std::make_shared<SkiffScreen>();
    std::shared_ptr<NetworkConnection> connection_;
    std::unique_ptr<VNCProtocol> engine_;
    pixelformat format_{};
    std::future<void> loop_;
};

}  // namespace teleskiff
