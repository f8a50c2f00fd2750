/*
 * Starts Xvfb as a PeerProcess told by -displayfd to write its display number to a report
 * descriptor, and only accepts TCP-less X connections. The constructor then blocks on that
 * descriptor, keeping the number or throwing with the server's log if none arrives within
 * startTimeout. Caller arguments go after the fixed ones.
 */
#include "XvfbServer.h"

#include <stdexcept>

namespace platform::testpeers {

namespace {

// The same number goes to Xvfb's -displayfd and to PeerProcess as reportFdNumber, so the pipe
// lands where Xvfb writes.
constexpr int displayReportFd = 3;

PeerProcess::Options xvfbOptions(const std::filesystem::path& logFile, const std::vector<std::string>& extraArguments) {
    std::vector<std::string> arguments{"Xvfb", "-displayfd", std::to_string(displayReportFd), "-nolisten", "tcp"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return {.arguments = arguments, .logFile = logFile, .reportFdNumber = displayReportFd};
}

}  // namespace

XvfbServer::XvfbServer(const std::filesystem::path& logFile, const std::vector<std::string>& extraArguments)
    : process_(xvfbOptions(logFile, extraArguments)) {
    // Xvfb writes the number only once it accepts connections.
    const auto display = process_.readReportedNumber(startTimeout);
    if (!display) {
        throw std::runtime_error("Xvfb reported no display; its log:\n" + process_.logText());
    }
    display_ = *display;
}

}  // namespace platform::testpeers
