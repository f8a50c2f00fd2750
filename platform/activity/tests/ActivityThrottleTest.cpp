// Reports let through at most once a second.

#include "ActivityThrottle.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

struct Report {
    std::chrono::milliseconds at;
    bool admitted;
};

TEST(ActivityThrottle, LetsTheFirstReportThroughThenOneAWholeIntervalAfterTheLast) {
    // At 2300 ms the gap from 1000 is 1300, so it passes; 3299 is 999 ms after it and is refused;
    // 3300 is exactly one interval; the second 9000 comes zero after.
    const std::vector<Report> reports{{0ms, true},    {1ms, false},    {999ms, false}, {1000ms, true}, {1500ms, false},
                                      {2300ms, true}, {3299ms, false}, {3300ms, true}, {9000ms, true}, {9000ms, false}};
    ActivityThrottle throttle(1s);
    // The clock's epoch serves as the start; only differences matter.
    const ActivityThrottle::Clock::time_point start{};
    for (const Report& report : reports)
        EXPECT_EQ(throttle.admit(start + report.at), report.admitted) << "at " << report.at.count() << " ms";
}

}  // namespace
}  // namespace platform
