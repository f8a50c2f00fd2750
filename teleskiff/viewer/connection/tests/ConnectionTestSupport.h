#pragma once

#include "Defaults.h"
#include "HostEntry.h"
#include "PortMapper.h"
#include "Value.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace teleskiff {

// The viewer's preferences for connection tests: in a folder of this process's own, with the
// shipped defaults registered as the program registers them at start.
platform::Defaults& connectionTestPreferences();

// Host settings for a server on 127.0.0.1, as a host list entry holds them (the shipped
// encodings included), plus `more`.
platform::plist::Dictionary loopbackHostSettings(const std::string& hostName, std::uint16_t port,
                                                 platform::plist::Dictionary more = {});

// A listener on 127.0.0.1 at `port`, as ConnectionsController opens its reverse-connection
// listener (tests must not listen on every interface of the host): its descriptor, or -1 with
// errno telling why and nothing left open when the port is taken.
int listenOnLoopbackPort(std::uint16_t port);

// A port mapper's options for tests that are not about the router: its NAT-PMP gateway is this
// host's loopback, where nothing answers, and it searches no UPnP gateway, so nothing it sends
// leaves the host.
platform::portmap::PortMapper::Options loopbackPortMapping();

// Runs the event loop until the condition holds; false when a minute passed first (servers
// and windows on a loaded machine take their time).
bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds patience = std::chrono::seconds(60));

// The texts a host list entry showed in "connectionstatustext", in order.
class StatusTextLog : public QObject {
    Q_OBJECT

public:
    explicit StatusTextLog(const HostEntryHandle& entry);

    const std::vector<std::string>& texts() const { return texts_; }
    bool showed(const std::string& text) const;

private:
    std::vector<std::string> texts_;
};

}  // namespace teleskiff
