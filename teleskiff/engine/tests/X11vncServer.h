#pragma once

#include "PeerProcess.h"
#include "XvfbServer.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace teleskiff {

// x11vnc sharing an Xvfb display of its own, without a password, on a free loopback port. It
// draws no cursor into the pixels it sends, so its updates show exactly the X screen. The
// constructor returns once x11vnc has announced its port; it throws std::runtime_error (with
// the log) otherwise.
class X11vncServer {
public:
    // `geometry` like "400x300"; the Xvfb screen has depth 24.
    X11vncServer(const std::filesystem::path& folder, const std::string& geometry);

    std::uint16_t port() const { return port_; }
    std::string displayName() const { return xvfb_.displayName(); }

private:
    platform::testpeers::XvfbServer xvfb_;
    std::uint16_t port_;
    platform::testpeers::PeerProcess x11vnc_;
};

}  // namespace teleskiff
