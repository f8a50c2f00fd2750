// A report restarts the idle time of the test's own X server.

#include "EventLoopWait.h"
#include "UserActivity.h"
#include "XIdleTime.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(UserActivity, AReportRestartsTheServersIdleTime) {
    ASSERT_TRUE(xIdleTime().has_value());
    // Nothing sends input to this server: its idle time only grows.
    ASSERT_TRUE(spinEventLoopUntil([] { return *xIdleTime() >= 400ms; }));
    UserActivity::report();
    EXPECT_LT(*xIdleTime(), 400ms);
}

}  // namespace
}  // namespace platform
