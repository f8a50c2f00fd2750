#pragma once

#include <chrono>
#include <optional>

namespace platform {

// Lets a report through at most once per interval: the first at once, then only reports that
// come a whole interval or more after the last one let through.
class ActivityThrottle {
public:
    using Clock = std::chrono::steady_clock;

    explicit ActivityThrottle(Clock::duration interval) : interval_(interval) {}

    // True when a report at `now` goes through (and then counts as the last one).
    bool admit(Clock::time_point now);

private:
    Clock::duration interval_;
    std::optional<Clock::time_point> last_;
};

}  // namespace platform
