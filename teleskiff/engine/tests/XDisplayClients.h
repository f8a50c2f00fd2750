#pragma once

#include "ChannelImage.h"
#include "PeerProcess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace teleskiff {

// X programs run against one X display for a test: short tools run to completion, clients
// that stay (windows, selection owners) until this object goes, and grabs of the screen.
class XDisplayClients {
public:
    // Logs and grabs go into `folder`, which must outlive this object.
    XDisplayClients(std::string displayName, std::filesystem::path folder);

    const std::string& displayName() const { return displayName_; }

    // Runs a tool with DISPLAY set and returns its output; throws std::runtime_error with the
    // output when it exits with a failure.
    std::string run(const std::vector<std::string>& arguments);
    // Starts a client with DISPLAY set; it runs until this object goes. Returns the file its
    // output goes to.
    std::filesystem::path start(const std::vector<std::string>& arguments);
    // The whole screen as the X server holds it (`xwd -root`).
    ChannelImage grab();
    // True once a window of exactly that name is mapped and viewable, within the patience
    // (`xdotool`; the name goes into a regular expression as it is).
    bool waitForViewableWindow(const std::string& name, std::chrono::milliseconds patience);

private:
    std::vector<std::string> withDisplay(const std::vector<std::string>& arguments) const;

    std::string displayName_;
    std::filesystem::path folder_;
    std::vector<std::unique_ptr<platform::testpeers::PeerProcess>> clients_;
};

}  // namespace teleskiff
