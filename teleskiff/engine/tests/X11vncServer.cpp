#include "X11vncServer.h"

#include "LoopbackPorts.h"
#include "Readiness.h"

#include <chrono>
#include <stdexcept>

namespace teleskiff {

namespace {

constexpr std::chrono::seconds startTimeout{10};

// No pointer drawn into the pixels; the screen polled every few milliseconds without naps, so
// that a change reaches the client soon.
platform::testpeers::PeerProcess::Options x11vncOptions(const std::filesystem::path& folder,
                                                         const std::string& display, std::uint16_t port) {
    return {.arguments = {"x11vnc", "-display", display, "-rfbport", std::to_string(port), "-localhost", "-nopw",
                          "-forever", "-shared", "-nocursor", "-nonap", "-wait", "5", "-defer", "5", "-noxdamage"},
            .logFile = folder / "x11vnc.log"};
}

}  // namespace

X11vncServer::X11vncServer(const std::filesystem::path& folder, const std::string& geometry)
    : xvfb_(folder / "xvfb.log", {"-screen", "0", geometry + "x24"}),
      port_(platform::testpeers::freeLoopbackPort()),
      x11vnc_(x11vncOptions(folder, xvfb_.displayName(), port_)) {
    // x11vnc prints "PORT=<n>" once it listens; waiting for that line, rather than probing the
    // port, leaves no extra client in its log and statistics.
    if (!platform::testpeers::waitForFileText(folder / "x11vnc.log", "PORT=" + std::to_string(port_), startTimeout))
        throw std::runtime_error("x11vnc did not announce port " + std::to_string(port_) + "; its log:\n" +
                                 x11vnc_.logText());
}

}  // namespace teleskiff
