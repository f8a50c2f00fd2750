/*
 * Implements the queue with two mutexes. writerLock_ serialises writes to the connection and
 * guards the immediate send. queueLock_ guards the deque and pairs with the condition variable.
 * push tries the writer's lock without blocking, and only for byte messages; marker strings always
 * go to the back. The byte send runs with queueLock_ released, so readers and other pushers are
 * not held up while it writes. Every append wakes all waiters, and each reader takes from the
 * front under queueLock_.
 */
#include "MTQueue.h"

#include <utility>

namespace teleskiff {

void MTQueue::push(Object object) {
    // Declared outside the if so that a won turn stays held through any append below, keeping
    // writerLock_ before queueLock_.
    std::unique_lock<std::mutex> turn;
    if (auto* message = std::get_if<std::vector<std::uint8_t>>(&object)) {
        // Never waits for a writer: while one is busy, the message joins the queue behind it.
        turn = std::unique_lock(writerLock_, std::try_to_lock);
        // When no immediate send is installed, or another writer holds the turn, the message is
        // simply appended.
        if (turn.owns_lock() && immediateSend_ && sendUnlessQueued(*message)) return;
    }
    append(std::move(object), false);
}

bool MTQueue::sendUnlessQueued(std::vector<std::uint8_t>& message) {
    {
        std::lock_guard guard(queueLock_);
        // The queue lock is dropped before sending, but the writer's turn still keeps the update
        // thread from popping meanwhile.
        if (!queue_.empty()) return false;
    }
    const std::ptrdiff_t sent = immediateSend_(message.data(), message.size());
    // For a 10-byte message, 10 sent returns true. 4 sent queues the last 6 at the front. 0 or an
    // error returns false, and push appends the whole message at the back.
    if (sent >= static_cast<std::ptrdiff_t>(message.size())) return true;
    if (sent <= 0) return false;
    // Pushes from other threads may have arrived meanwhile: the rest goes before them.
    message.erase(message.begin(), message.begin() + sent);
    append(std::move(message), true);
    return true;
}

void MTQueue::append(Object object, bool atFront) {
    {
        std::lock_guard guard(queueLock_);
        if (atFront) {
            queue_.push_front(std::move(object));
        } else {
            queue_.push_back(std::move(object));
        }
    }
    // notify_all, because both pop and the deadline waits may be sleeping at once.
    queueCondition_.notify_all();
}

void MTQueue::setImmediateSend(ImmediateSend send) {
    // Taking the turn blocks until any running immediate send has finished.
    std::lock_guard turn(writerLock_);
    immediateSend_ = std::move(send);
}

std::unique_lock<std::mutex> MTQueue::writerTurn() { return std::unique_lock(writerLock_); }

bool MTQueue::waitBeforeDate(std::chrono::steady_clock::time_point deadline) {
    if (deadline < std::chrono::steady_clock::now()) return false;
    std::unique_lock guard(queueLock_);
    // The predicate form rechecks after spurious wakeups, and at the deadline it returns whether
    // an object arrived.
    return queueCondition_.wait_until(guard, deadline, [this] { return !queue_.empty(); });
}

MTQueue::Object MTQueue::pop() {
    std::unique_lock guard(queueLock_);
    queueCondition_.wait(guard, [this] { return !queue_.empty(); });
    return takeHead();
}

std::optional<MTQueue::Object> MTQueue::popBeforeDate(std::chrono::steady_clock::time_point deadline) {
    if (deadline < std::chrono::steady_clock::now()) return std::nullopt;
    std::unique_lock guard(queueLock_);
    // Looping covers spurious wakeups and a reader that took the object first.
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
    // The head is moved out before pop_front destroys the emptied element.
    Object head = std::move(queue_.front());
    queue_.pop_front();
    return head;
}

}  // namespace teleskiff
