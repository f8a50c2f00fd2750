#pragma once

#include "PeerProcess.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::testpeers {

// An Xvfb X server on a display it picks itself, with no X over TCP. The constructor returns
// once the server accepts X clients; it throws std::runtime_error (with the server's log)
// otherwise. Stopped on destruction.
class XvfbServer {
public:
    // Generous: on a loaded machine an X server can take many seconds to find a free display.
    static constexpr std::chrono::milliseconds startTimeout{60000};

    // `extraArguments` follow ours (e.g. "-screen", "0", "800x600x24").
    explicit XvfbServer(const std::filesystem::path& logFile, const std::vector<std::string>& extraArguments = {});

    int display() const noexcept { return display_; }
    std::string displayName() const { return ":" + std::to_string(display_); }
    PeerProcess& process() noexcept { return process_; }

private:
    PeerProcess process_;
    int display_ = -1;
};

}  // namespace platform::testpeers
