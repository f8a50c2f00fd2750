/*
 * Collects the sender of each exit notification posted to the default center, together with the
 * probe's value at that moment. The observer runs the probe before taking the lock, then appends
 * both values under the mutex and wakes waitForExit. senders and probes return copies taken under
 * the same lock, so test threads can read them while the posting thread appends.
 */
#include "TunnelExitRecorder.h"

#include "NotificationCenter.h"
#include "SSHSubTask.h"

namespace teleskiff {

TunnelExitRecorder::TunnelExitRecorder(std::function<int()> probe)
    : probe_(std::move(probe)),
      observer_(platform::NotificationCenter::defaultCenter(), QBXSSHTaskDidExitNotification, nullptr,
                [this](const platform::Notification& notification) {
                    const int seen = probe_();
                    const std::lock_guard<std::mutex> guard(lock_);
                    senders_.push_back(notification.sender);
                    probes_.push_back(seen);
                    posted_.notify_all();
                }) {}

bool TunnelExitRecorder::waitForExit(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(lock_);
    return posted_.wait_for(guard, timeout, [this] { return !senders_.empty(); });
}

std::vector<const void*> TunnelExitRecorder::senders() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return senders_;
}

std::vector<int> TunnelExitRecorder::probes() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return probes_;
}

}  // namespace teleskiff
