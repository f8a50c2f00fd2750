#pragma once

#include "XvncServer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace teleskiff {

// Xvnc asking for a VNC password, with no blacklist: a test may get the password wrong as
// often as it likes.
class XvncWithPassword {
public:
    static constexpr const char* password = "skiff-pw";

    // `more` follows our arguments. Throws std::runtime_error when the server does not start.
    XvncWithPassword(const std::filesystem::path& folder, const std::string& geometry,
                     const std::vector<std::string>& more = {});

    std::uint16_t port() const { return server_->port(); }
    std::string displayName() const { return server_->displayName(); }
    std::string logText() const { return server_->process().logText(); }
    void stop() { server_->process().stop(); }

    // Makes the server connect to a viewer listening on 127.0.0.1 (a reverse connection).
    void connectTo(std::uint16_t viewerPort) const;

private:
    std::unique_ptr<platform::testpeers::XvncServer> server_;
};

}  // namespace teleskiff
