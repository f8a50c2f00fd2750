#include "TilelockProbe.h"

#include <algorithm>
#include <optional>

namespace teleskiff {

namespace {

// After a free try the probe stays away this long, so that the decoder seldom finds the lock
// taken by the probe itself.
constexpr std::chrono::microseconds pauseAfterFreeTry{2};

void spinFor(std::chrono::nanoseconds length) {
    const auto end = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < end) {
    }
}

}  // namespace

TilelockProbe::TilelockProbe(std::mutex& watched) : watched_(watched), thread_([this] { watch(); }) {}

TilelockProbe::~TilelockProbe() {
    stop();
}

std::chrono::nanoseconds TilelockProbe::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    return longest_;
}

void TilelockProbe::watch() {
    std::optional<std::chrono::steady_clock::time_point> heldSince;
    while (!stopping_.load(std::memory_order_relaxed)) {
        if (watched_.try_lock()) {
            watched_.unlock();
            const auto now = std::chrono::steady_clock::now();
            if (heldSince) longest_ = std::max(longest_, std::chrono::nanoseconds(now - *heldSince));
            heldSince.reset();
            spinFor(pauseAfterFreeTry);
        } else if (!heldSince) {
            heldSince = std::chrono::steady_clock::now();
        }
    }
}

}  // namespace teleskiff
