#pragma once

#include "ObserverRegistration.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace teleskiff {

// Records, while it lives, the senders of every QBXSSHTaskDidExitNotification, and what a probe
// saw at the moment each arrived (run on the posting thread, after the observers registered
// earlier, such as a transport's).
class TunnelExitRecorder {
public:
    explicit TunnelExitRecorder(std::function<int()> probe = [] { return 0; });

    // Waits until at least one exit has been posted; false after the timeout.
    bool waitForExit(std::chrono::milliseconds timeout);
    std::vector<const void*> senders() const;
    std::vector<int> probes() const;

private:
    std::function<int()> probe_;
    mutable std::mutex lock_;
    std::condition_variable posted_;
    std::vector<const void*> senders_;
    std::vector<int> probes_;
    platform::ObserverRegistration observer_;
};

}  // namespace teleskiff
