#pragma once

#include "PeerProcess.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace teleskiff {

// Our own OpenSSH server for one test, never the system's: started by its absolute path on a
// free port of 127.0.0.1, with its host key, configuration and authorized keys in `folder`.
// Password and public-key logins, no PAM (so a wrong password fails at once), local forwards
// allowed. The constructor returns once it accepts connections; stopped on destruction.
// Needs root.
class SshServer {
public:
    static constexpr const char* program = "/usr/sbin/sshd";

    // `authorizedKey` is the public key file whose key may log in as any user.
    SshServer(const std::filesystem::path& folder, const std::filesystem::path& authorizedKey);

    std::uint16_t port() const { return port_; }
    // The line of a known-hosts file that trusts this server's host key.
    std::string knownHostsLine() const;

private:
    std::filesystem::path folder_;
    std::uint16_t port_ = 0;
    std::unique_ptr<platform::testpeers::PeerProcess> process_;
};

}  // namespace teleskiff
