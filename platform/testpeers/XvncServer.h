#pragma once

#include "PeerProcess.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::testpeers {

// A TigerVNC Xvnc (an RFB server with its own X display) on a free loopback port, listening
// on 127.0.0.1 and ::1 only, with no X over TCP. The constructor returns once the display is
// up and the RFB port accepts; it throws std::runtime_error (with the server's log) otherwise.
// Stopped on destruction.
class XvncServer {
public:
    // Generous: on a loaded machine an X server can take many seconds to find a free display.
    static constexpr std::chrono::milliseconds startTimeout{60000};

    // `securityTypes` is always passed on, since Xvnc's own default asks for a password.
    // `extraArguments` follow ours (e.g. "-geometry", "640x480", "-rfbauth", FILE).
    XvncServer(const std::filesystem::path& logFile, const std::vector<std::string>& extraArguments = {},
               const std::string& securityTypes = "None");

    std::uint16_t port() const noexcept { return port_; }
    int display() const noexcept { return display_; }
    std::string displayName() const { return ":" + std::to_string(display_); }
    PeerProcess& process() noexcept { return *process_; }

private:
    // Another process may bind the chosen port before Xvnc does; such a start is tried again on
    // another port.
    static constexpr int startAttempts = 3;

    bool tryStart(const std::filesystem::path& logFile, const std::vector<std::string>& extraArguments,
                  const std::string& securityTypes);

    std::uint16_t port_ = 0;
    std::unique_ptr<PeerProcess> process_;
    int display_ = -1;
};

}  // namespace platform::testpeers
