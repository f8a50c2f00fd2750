#pragma once

#include <chrono>

namespace platform::portmap {

// The waits between rounds of work that keep failing: the first wait, then twice the one
// before, up to the longest; a success starts it over.
class RetryBackOff {
public:
    RetryBackOff(std::chrono::milliseconds first, std::chrono::milliseconds longest);

    // The wait before the next try; each call doubles the following one.
    std::chrono::milliseconds nextWait();
    void reset() noexcept { next_ = first_; }

private:
    std::chrono::milliseconds first_;
    std::chrono::milliseconds longest_;
    std::chrono::milliseconds next_;
};

}  // namespace platform::portmap
