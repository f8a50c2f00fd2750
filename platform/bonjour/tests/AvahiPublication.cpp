/*
 * Runs avahi-publish-service for one service as a child process and blocks until its log says the
 * service is established, throwing with that log after 20 seconds otherwise. The shared system bus
 * is ensured first. stop() and the destructor both end the publisher process.
 */
#include "AvahiPublication.h"

#include "Readiness.h"
#include "SystemBusSession.h"

#include <chrono>
#include <stdexcept>

namespace platform::bonjour {

AvahiPublication::AvahiPublication(const std::string& name, const std::string& type, std::uint16_t port,
                                   const std::vector<std::string>& txt) {
    SystemBusSession::shared();
    std::vector<std::string> arguments{"setpriv", "--pdeathsig", "TERM", "--", "avahi-publish-service", name, type,
                                       std::to_string(port)};
    // The TXT strings follow the port as extra arguments. For example, name "A", type "_rfb._tcp",
    // port 5900 and {"k=v"} run "avahi-publish-service A _rfb._tcp 5900 k=v".
    arguments.insert(arguments.end(), txt.begin(), txt.end());
    const auto log = scratch_.path() / "publish.log";
    publisher_ = std::make_unique<testpeers::PeerProcess>(testpeers::PeerProcess::Options{.arguments = arguments, .logFile = log});
    // "Established under name '…'"
    if (!testpeers::waitForFileText(log, "Established", std::chrono::seconds(20)))
        throw std::runtime_error("avahi-publish-service did not publish " + name + ": " + publisher_->logText());
}

AvahiPublication::~AvahiPublication() { stop(); }

void AvahiPublication::stop() { publisher_->stop(); }

}  // namespace platform::bonjour
