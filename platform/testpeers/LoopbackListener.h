#pragma once

#include "UniqueFd.h"

#include <cstdint>

namespace platform::testpeers {

// A listening TCP socket kept bound on 127.0.0.1 (port chosen by the kernel), for servers that
// run inside the test process. Holding the socket leaves no window for another process to
// take the port. Closed on destruction.
class LoopbackListener {
public:
    LoopbackListener();

    int fd() const noexcept { return socket_.get(); }
    std::uint16_t port() const noexcept { return port_; }

private:
    UniqueFd socket_;
    std::uint16_t port_ = 0;
};

}  // namespace platform::testpeers
