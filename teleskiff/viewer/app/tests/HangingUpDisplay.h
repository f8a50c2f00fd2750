#pragma once

#include "UniqueFd.h"

#include <atomic>
#include <string>
#include <thread>

namespace teleskiff {

// An X display that lets its first client through to a real X server and hangs up on every
// later one before its connection is set up, as a loaded X server was seen to do: a program whose
// display check got through then had its toolkit's own connection refused. It claims a free
// display number as X servers do (the lock file) and listens where clients look for it (the
// abstract socket); the first client is relayed to `realDisplay` (":N") until either side ends.
class HangingUpDisplay {
public:
    explicit HangingUpDisplay(const std::string& realDisplay);
    ~HangingUpDisplay();
    HangingUpDisplay(const HangingUpDisplay&) = delete;
    HangingUpDisplay& operator=(const HangingUpDisplay&) = delete;

    std::string displayName() const { return ":" + std::to_string(display_); }
    // Clients after the first, each closed as soon as it connected.
    int clientsHungUpOn() const { return hungUpOn_.load(); }

private:
    void claimDisplayNumber();
    void serve();
    void acceptClient(platform::testpeers::UniqueFd& relayedClient, platform::testpeers::UniqueFd& server,
                      bool& relayed);

    const int realDisplay_;
    int display_ = -1;
    platform::testpeers::UniqueFd listener_;
    platform::testpeers::UniqueFd stopSignal_;
    std::atomic<int> hungUpOn_{0};
    std::thread thread_;
};

}  // namespace teleskiff
