#include "MTQueue.h"

#include <utility>

namespace teleskiff {

void MTQueue::push(Object object) {
    {
        std::lock_guard guard(queueLock_);
        queue_.push_back(std::move(object));
    }
    queueCondition_.notify_all();
}

MTQueue::Object MTQueue::pop() {
    std::unique_lock guard(queueLock_);
    queueCondition_.wait(guard, [this] { return !queue_.empty(); });
    return takeHead();
}

std::optional<MTQueue::Object> MTQueue::popBeforeDate(std::chrono::steady_clock::time_point deadline) {
    if (deadline < std::chrono::steady_clock::now()) return std::nullopt;
    std::unique_lock guard(queueLock_);
    while (queue_.empty()) {
        if (queueCondition_.wait_until(guard, deadline) == std::cv_status::timeout) return std::nullopt;
    }
    return takeHead();
}

std::optional<MTQueue::Object> MTQueue::popDoNotBlock() {
    std::lock_guard guard(queueLock_);
    if (queue_.empty()) return std::nullopt;
    return takeHead();
}

std::uint32_t MTQueue::count() const {
    std::lock_guard guard(queueLock_);
    return static_cast<std::uint32_t>(queue_.size());
}

MTQueue::Object MTQueue::takeHead() {
    Object head = std::move(queue_.front());
    queue_.pop_front();
    return head;
}

}  // namespace teleskiff
