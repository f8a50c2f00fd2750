#include "ConditionLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using platform::ConditionLock;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Two threads take turns strictly through the condition: each runs only when the other has
// handed over, so the shared log (touched only under the lock) alternates.
TEST(ConditionLock, HandsOverBetweenTwoThreadsByCondition) {
    constexpr int rounds = 200;
    ConditionLock turn(0);
    std::vector<int> log;
    auto player = [&](int mine, int theirs) {
        for (int round = 0; round < rounds; ++round) {
            turn.lockWhenCondition(mine);
            log.push_back(mine);
            turn.unlockWithCondition(theirs);
        }
    };
    std::thread second(player, 1, 0);
    player(0, 1);
    second.join();

    ASSERT_EQ(log.size(), 2u * rounds);
    for (size_t index = 0; index < log.size(); ++index) EXPECT_EQ(log[index], static_cast<int>(index % 2));
    EXPECT_EQ(turn.condition(), 0);
}

// The start-up protocol of the engine's update thread: the starter waits until the new
// thread reports that it runs.
TEST(ConditionLock, WaiterWithDeadlineTakesTheLockWhenAnotherThreadSetsTheCondition) {
    ConditionLock state(0);
    state.lock();
    std::thread worker([&] {
        state.lockWhenCondition(1);
        state.unlockWithCondition(2);
    });
    state.unlockWithCondition(1);

    ASSERT_TRUE(state.tryLockWhenCondition(2, steady_clock::now() + std::chrono::seconds(10)));
    worker.join();
    EXPECT_EQ(state.condition(), 2);
    state.unlockWithCondition(0);
}

TEST(ConditionLock, DeadlineExpiresWhenTheConditionNeverComesOrTheLockStaysHeld) {
    ConditionLock state(0);
    const auto waitForOtherCondition = steady_clock::now();
    EXPECT_FALSE(state.tryLockWhenCondition(1, waitForOtherCondition + milliseconds(50)));
    EXPECT_GE(steady_clock::now() - waitForOtherCondition, milliseconds(45));

    state.lock();
    bool gotHeldLock = true;
    std::thread contender(
        [&] { gotHeldLock = state.tryLockWhenCondition(0, steady_clock::now() + milliseconds(50)); });
    contender.join();
    EXPECT_FALSE(gotHeldLock);
    state.unlock();

    // A failed wait leaves the lock free.
    EXPECT_TRUE(state.tryLockWhenCondition(0, steady_clock::now()));
    state.unlock();
}

}  // namespace
