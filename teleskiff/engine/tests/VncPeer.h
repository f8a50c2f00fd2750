#pragma once

#include "X11vncServer.h"
#include "XDisplayClients.h"
#include "XvncServer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace teleskiff {

// A real RFB server with an X display the test can draw on and grab: Xvnc, or x11vnc on Xvfb.
// Neither draws a pointer into the pixels it sends, so they show exactly the X screen.
class VncPeer {
public:
    enum class Kind { xvnc, x11vnc };

    // The program that is not installed, or nothing when the peer can run.
    static std::optional<std::string> missingProgram(Kind kind);

    // `depth` is Xvnc's screen depth (16 or 24); x11vnc's Xvfb screen always has depth 24.
    // Throws std::runtime_error when the server does not start.
    VncPeer(Kind kind, const std::filesystem::path& folder, const std::string& geometry, int depth = 24);

    std::uint16_t port() const { return port_; }
    XDisplayClients& display() { return *display_; }
    // Where the server logs, its statistics included once a client has gone.
    std::filesystem::path logFile() const { return logFile_; }

private:
    void hideRootCursor(const std::filesystem::path& folder);

    std::unique_ptr<platform::testpeers::XvncServer> xvnc_;
    std::unique_ptr<X11vncServer> x11vnc_;
    std::uint16_t port_ = 0;
    std::filesystem::path logFile_;
    std::unique_ptr<XDisplayClients> display_;
};

}  // namespace teleskiff
