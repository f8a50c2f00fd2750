/*
 * Starts an Xvnc that checks a VNC password: vncpasswd writes the password file, and the server
 * starts with it, the blacklist off and the caller's extra arguments. connectTo has vncconfig make
 * the running server dial a listening viewer.
 */
#include "XvncWithPassword.h"

#include "CommandResult.h"

#include <stdexcept>

namespace teleskiff {

XvncWithPassword::XvncWithPassword(const std::filesystem::path& folder, const std::string& geometry,
                                   const std::vector<std::string>& more) {
    const std::filesystem::path passwordFile = folder / "xvnc.passwd";
    const platform::testpeers::CommandResult made = platform::testpeers::runCommand(
        {"sh", "-c", std::string("echo ") + password + " | vncpasswd -f > \"$0\"", passwordFile.string()});
    if (made.exitStatus != 0) throw std::runtime_error("vncpasswd failed: " + made.output);
    std::vector<std::string> arguments{"-geometry", geometry, "-rfbauth", passwordFile.string(), "-UseBlacklist=0"};
    // Extra arguments come last.
    arguments.insert(arguments.end(), more.begin(), more.end());
    server_ = std::make_unique<platform::testpeers::XvncServer>(folder / "xvnc.log", arguments, "VncAuth");
}

void XvncWithPassword::connectTo(std::uint16_t viewerPort) const {
    const platform::testpeers::CommandResult connected = platform::testpeers::runCommand(
        {"vncconfig", "-display", displayName(), "-connect", "127.0.0.1::" + std::to_string(viewerPort)});
    if (connected.exitStatus != 0) throw std::runtime_error("vncconfig -connect failed: " + connected.output);
}

}  // namespace teleskiff
