#pragma once

#include "NotificationCenter.h"
#include "ObserverRegistration.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform::portmap {

// The mapper's work notifications as they arrive on a centre of the test's own, in order and
// with the time each arrived, with a wait for a count of them.
class WorkNotifications {
public:
    WorkNotifications();

    // Runs inside each did-start-work notification, on the thread that posts it. Set before the
    // mapper starts.
    void setOnStart(std::function<void()> onStart) { onStart_ = std::move(onStart); }

    NotificationCenter& center() { return center_; }
    std::vector<std::string> names() const;
    std::size_t count(const std::string& name) const;
    // When each notification of that name arrived, in order.
    std::vector<std::chrono::steady_clock::time_point> arrivals(const std::string& name) const;
    // False when the deadline passes first.
    bool waitFor(const std::string& name, std::size_t count, std::chrono::milliseconds patience);

private:
    void record(const std::string& name);

    NotificationCenter center_;
    std::function<void()> onStart_;
    mutable std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<std::string> names_;
    std::vector<std::chrono::steady_clock::time_point> times_;
    std::vector<ObserverRegistration> observers_;
};

}  // namespace platform::portmap
