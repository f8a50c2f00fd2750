#include "RetryBackOff.h"

#include <algorithm>

namespace platform::portmap {

RetryBackOff::RetryBackOff(std::chrono::milliseconds first, std::chrono::milliseconds longest)
    : first_(std::max(first, std::chrono::milliseconds(1))), longest_(std::max(longest, first_)), next_(first_) {}

std::chrono::milliseconds RetryBackOff::nextWait() {
    const std::chrono::milliseconds wait = next_;
    // Halving the longest first keeps the doubling clear of overflow.
    next_ = next_ > longest_ / 2 ? longest_ : next_ * 2;
    return wait;
}

}  // namespace platform::portmap
