#pragma once

#include "PeerProcess.h"
#include "ScratchFolder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::bonjour {

// One service announced through the running test daemon (AvahiDaemon) by
// avahi-publish-service, for as long as this object lives or until stop().
class AvahiPublication {
public:
    // `txt`: the record's strings, "key=value". Waits until the daemon has established the
    // service; throws std::runtime_error when it does not.
    AvahiPublication(const std::string& name, const std::string& type, std::uint16_t port,
                     const std::vector<std::string>& txt = {});
    ~AvahiPublication();
    AvahiPublication(const AvahiPublication&) = delete;
    AvahiPublication& operator=(const AvahiPublication&) = delete;

    void stop();

private:
    testpeers::ScratchFolder scratch_;
    std::unique_ptr<testpeers::PeerProcess> publisher_;
};

}  // namespace platform::bonjour
