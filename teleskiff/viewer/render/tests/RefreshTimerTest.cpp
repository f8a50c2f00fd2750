// The refresh timer keeps its fractional interval although Qt's timers count whole milliseconds.

#include "EventLoopWait.h"
#include "RefreshTimer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace teleskiff {
namespace {

// Never early: sixty ticks take at least sixty whole intervals (sixteen milliseconds each would
// be 25 ms short), and the timer runs until it is stopped.
TEST(RefreshTimer, TicksNeverComeBeforeTheirDeadlinesOnTheFractionalInterval) {
    int ticks = 0;
    RefreshTimer timer([&] { ++ticks; });
    const auto start = std::chrono::steady_clock::now();
    timer.start();
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return ticks >= 60; }));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 60 * RefreshTimer::interval);
    EXPECT_TRUE(timer.running());
    timer.stop();
    EXPECT_FALSE(timer.running());
}

TEST(RefreshTimer, AStoppedTimerDoesNotTick) {
    int ticks = 0;
    RefreshTimer stopped([&] { ++ticks; });
    stopped.start();
    stopped.stop();
    int otherTicks = 0;
    RefreshTimer other([&] { ++otherTicks; });
    other.start();
    // Later than the stopped timer's first deadline.
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return otherTicks >= 3; }));
    EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace teleskiff
