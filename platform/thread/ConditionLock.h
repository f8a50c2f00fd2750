#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

// A lock that carries an integer condition: a thread can wait to take it until the condition has
// a given value, and sets a new value as it lets go. Unlike a std::mutex it may be released by a
// different thread than the one that took it.
class ConditionLock {
public:
    explicit ConditionLock(int initialCondition = 0);
    ConditionLock(const ConditionLock&) = delete;
    ConditionLock& operator=(const ConditionLock&) = delete;

    void lock();
    void unlock();
    void lockWhenCondition(int condition);
    // Sets the condition and wakes every waiter.
    void unlockWithCondition(int condition);
    // False when the deadline passes before the lock is free with that condition.
    bool tryLockWhenCondition(int condition, std::chrono::steady_clock::time_point deadline);
    int condition() const;

private:
    mutable std::mutex stateLock_;
    std::condition_variable stateChanged_;
    bool held_ = false;
    int condition_;
};

}  // namespace platform
