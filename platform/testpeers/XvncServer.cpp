/*
 * Starts Xvnc on a freshly chosen loopback RFB port. It waits first for the display number on the
 * report descriptor and then for the port to accept connections. Construction makes up to
 * startAttempts tries through tryStart. A try that fails only because another process bound the
 * port first is repeated on a new port. Any other failure throws with the server's log.
 */
#include "XvncServer.h"

#include "LoopbackPorts.h"
#include "Readiness.h"

#include <stdexcept>
#include <string>

namespace platform::testpeers {

namespace {

constexpr int displayReportFd = 3;

PeerProcess::Options xvncOptions(const std::filesystem::path& logFile, std::uint16_t port,
                                 const std::vector<std::string>& extraArguments, const std::string& securityTypes) {
    std::vector<std::string> arguments{"Xvnc",       "-displayfd",  std::to_string(displayReportFd),
                                       "-rfbport",   std::to_string(port),
                                       "-interface", "127.0.0.1",   "-localhost",
                                       "-nolisten",  "tcp",         "-SecurityTypes",
                                       securityTypes};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return {.arguments = arguments, .logFile = logFile, .reportFdNumber = displayReportFd};
}

// Matches the log line Xvnc writes when the port was taken before it could bind. This is the only
// case where tryStart returns false instead of throwing.
bool lostThePort(const std::string& log) {
    return log.find("failed to bind socket: Address already in use") != std::string::npos;
}

}  // namespace

XvncServer::XvncServer(const std::filesystem::path& logFile, const std::vector<std::string>& extraArguments,
                       const std::string& securityTypes) {
    // With startAttempts = 3, attempts 1 and 2 run here and may fail quietly. The last runs below,
    // so losing the port a third time throws.
    for (int attempt = 1; attempt < startAttempts; ++attempt) {
        if (tryStart(logFile, extraArguments, securityTypes)) {
            return;
        }
    }
    if (!tryStart(logFile, extraArguments, securityTypes)) {
        throw std::runtime_error("Xvnc could not bind port " + std::to_string(port_) + "; its log:\n" +
                                 process_->logText());
    }
}

bool XvncServer::tryStart(const std::filesystem::path& logFile, const std::vector<std::string>& extraArguments,
                          const std::string& securityTypes) {
    // Destroys the previous try's process, which stops it, before another port is picked and a new
    // process is made.
    process_.reset();
    port_ = freeLoopbackPort();
    process_ = std::make_unique<PeerProcess>(xvncOptions(logFile, port_, extraArguments, securityTypes));
    const auto display = process_->readReportedNumber(startTimeout);
    if (!display) {
        if (lostThePort(process_->logText())) {
            return false;
        }
        throw std::runtime_error("Xvnc reported no display; its log:\n" + process_->logText());
    }
    display_ = *display;
    // A reported display alone does not show that the RFB listener accepts, so the port is waited
    // for as well, with a fresh timeout.
    if (!waitForPort(port_, startTimeout)) {
        throw std::runtime_error("Xvnc did not accept on port " + std::to_string(port_) + "; its log:\n" +
                                 process_->logText());
    }
    return true;
}

}  // namespace platform::testpeers
