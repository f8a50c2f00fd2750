#include "SshServer.h"

#include "CommandResult.h"
#include "LoopbackPorts.h"
#include "Readiness.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace teleskiff {

namespace {

constexpr auto startTimeout = std::chrono::seconds(10);

}  // namespace

SshServer::SshServer(const std::filesystem::path& folder, const std::filesystem::path& authorizedKey)
    : folder_(folder), port_(platform::testpeers::freeLoopbackPort()) {
    using platform::testpeers::runCommand;
    std::filesystem::create_directories("/run/sshd");  // its privilege-separation folder
    const auto keyMade = runCommand({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", (folder / "hostkey").string()});
    if (keyMade.exitStatus != 0) throw std::runtime_error("ssh-keygen failed: " + keyMade.output);
    std::filesystem::copy_file(authorizedKey, folder / "authorized_keys");
    std::ofstream(folder / "sshd_config") << "Port " << port_ << "\n"
                                          << "ListenAddress 127.0.0.1\n"
                                          << "HostKey " << (folder / "hostkey").string() << "\n"
                                          << "PidFile none\n"
                                          << "AuthorizedKeysFile " << (folder / "authorized_keys").string() << "\n"
                                          << "PasswordAuthentication yes\n"
                                          << "KbdInteractiveAuthentication no\n"
                                          << "UsePAM no\n"
                                          << "StrictModes no\n"
                                          << "AllowTcpForwarding yes\n"
                                          << "X11Forwarding no\n"
                                          << "PrintMotd no\n";
    process_ = std::make_unique<platform::testpeers::PeerProcess>(platform::testpeers::PeerProcess::Options{
        .arguments = {program, "-D", "-e", "-f", (folder / "sshd_config").string()},
        .logFile = folder / "sshd.log"});
    if (!platform::testpeers::waitForPort(port_, startTimeout)) {
        throw std::runtime_error("sshd did not start: " + process_->logText());
    }
}

// The host key's public half is "TYPE KEY COMMENT"; a server on a port other than 22 is known
// as "[HOST]:PORT".
std::string SshServer::knownHostsLine() const {
    std::ifstream publicKey(folder_ / "hostkey.pub");
    std::string type;
    std::string key;
    publicKey >> type >> key;
    return "[127.0.0.1]:" + std::to_string(port_) + " " + type + " " + key;
}

}  // namespace teleskiff
