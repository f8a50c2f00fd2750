/*
 * Implements the condition lock with one mutex that guards held_ and condition_, plus one
 * condition variable. The mutex is kept only while checking and updating; held_ is the logical
 * lock, so any thread may release it. Each release wakes all waiters, and each waiter rechecks its
 * own predicate.
 */
#include "ConditionLock.h"

namespace platform {

ConditionLock::ConditionLock(int initialCondition) : condition_(initialCondition) {}

void ConditionLock::lock() {
    std::unique_lock guard(stateLock_);
    stateChanged_.wait(guard, [this] { return !held_; });
    held_ = true;
}

void ConditionLock::unlock() {
    {
        std::lock_guard guard(stateLock_);
        held_ = false;
    }
    // notify_all, not notify_one: waiters want different conditions, and a single woken waiter
    // that does not match would leave a matching one asleep.
    stateChanged_.notify_all();
}

void ConditionLock::lockWhenCondition(int condition) {
    std::unique_lock guard(stateLock_);
    stateChanged_.wait(guard, [this, condition] { return !held_ && condition_ == condition; });
    held_ = true;
}

void ConditionLock::unlockWithCondition(int condition) {
    {
        std::lock_guard guard(stateLock_);
        condition_ = condition;
        held_ = false;
    }
    stateChanged_.notify_all();
}

bool ConditionLock::tryLockWhenCondition(int condition, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock guard(stateLock_);
    const bool available =
        stateChanged_.wait_until(guard, deadline, [this, condition] { return !held_ && condition_ == condition; });
    if (!available) return false;
    held_ = true;
    return true;
}

int ConditionLock::condition() const {
    std::lock_guard guard(stateLock_);
    return condition_;
}

}  // namespace platform
