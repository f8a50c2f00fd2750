/*
 * Records each did-start and did-finish notification posted on its own centre, with its arrival
 * time, under one mutex, and wakes waiters through a condition variable. The constructor registers
 * the two observers; both pass through record, which appends the name and the time together so
 * that index i of names_ and times_ describe the same arrival.
 */
#include "WorkNotifications.h"

#include "PortMapper.h"

#include <algorithm>

namespace platform::portmap {

WorkNotifications::WorkNotifications() {
    observers_.emplace_back(center_, PortMapper::didStartWorkNotification, nullptr, [this](const Notification& posted) {
        // Recorded before the hook runs, so a hook that reads the names already sees this start.
        record(posted.name);
        if (onStart_) onStart_();
    });
    observers_.emplace_back(center_, PortMapper::didFinishWorkNotification, nullptr,
                            [this](const Notification& posted) { record(posted.name); });
}

std::vector<std::string> WorkNotifications::names() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return names_;
}

std::size_t WorkNotifications::count(const std::string& name) const {
    const std::lock_guard<std::mutex> guard(lock_);
    return static_cast<std::size_t>(std::count(names_.begin(), names_.end(), name));
}

std::vector<std::chrono::steady_clock::time_point> WorkNotifications::arrivals(const std::string& name) const {
    const std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::chrono::steady_clock::time_point> times;
    // Pairs names by index with times, which record keeps the same length.
    for (std::size_t index = 0; index < names_.size(); ++index) {
        if (names_[index] == name) times.push_back(times_[index]);
    }
    return times;
}

bool WorkNotifications::waitFor(const std::string& name, std::size_t wanted, std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> lock(lock_);
    // The predicate is rechecked on every wake-up and counts the whole history, so arrivals before
    // the call count too.
    return arrived_.wait_for(lock, patience, [&] {
        return static_cast<std::size_t>(std::count(names_.begin(), names_.end(), name)) >= wanted;
    });
}

void WorkNotifications::record(const std::string& name) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        names_.push_back(name);
        times_.push_back(std::chrono::steady_clock::now());
    }
    // Notifies after the lock is released, so a woken waiter can take it at once.
    arrived_.notify_all();
}

}  // namespace platform::portmap
