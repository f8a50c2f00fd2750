#pragma once

#include "OwnedSocket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace teleskiff {

// A TCP server inside the test: listens on one numeric address (an IPv6 one with an optional
// "%interface"), sends a banner to every connection it accepts, keeps each open until it is
// destroyed, and counts who connected. Made on a thread inside a network namespace, it listens
// there.
class BannerListener {
public:
    static constexpr const char* rfbBanner = "RFB 003.008\n";

    // Port 0 lets the kernel choose. Throws std::system_error when it cannot listen.
    BannerListener(const std::string& address, std::uint16_t port, std::string banner = rfbBanner);
    ~BannerListener();
    BannerListener(const BannerListener&) = delete;
    BannerListener& operator=(const BannerListener&) = delete;

    std::uint16_t port() const { return port_; }
    std::size_t acceptCount() const;
    // Until `count` connections have been accepted; false when the time-out passes first. A
    // client's connect returns before the server's accept, which runs on the listener's thread.
    bool waitForAccepts(std::size_t count, std::chrono::milliseconds timeout) const;
    // The numeric address of each accepted connection's client, in order.
    std::vector<std::string> clientAddresses() const;

private:
    void acceptLoop();

    OwnedSocket listener_;
    std::uint16_t port_ = 0;
    std::string banner_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex lock_;
    mutable std::condition_variable accepted_;
    std::vector<OwnedSocket> connections_;
    std::vector<std::string> clientAddresses_;
    std::thread acceptThread_;
};

}  // namespace teleskiff
