#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace teleskiff {

// Unbounded first-in-first-out queue shared between threads: the input side pushes encoded
// client messages, the update thread pops and sends them. With an immediate send installed, a
// message pushed while nothing is queued and nobody is writing is sent on the pushing thread
// instead, so that a key does not wait for the update thread to wake.
//
// Whoever writes to the connection holds the writer's turn: the immediate send runs inside it,
// and the update thread takes it before it pops, so a message taken from the queue is never
// overtaken by one pushed after it.
class MTQueue {
public:
    // An encoded client message, or a marker string such as the end marker.
    using Object = std::variant<std::vector<std::uint8_t>, std::string>;
    static constexpr std::string_view EndObjectString = "MTQueueEndObjectString";
    // Sends what it can without waiting: the count of bytes taken (0 when there is no room),
    // negative after an error.
    using ImmediateSend = std::function<std::ptrdiff_t(const std::uint8_t* data, std::size_t size)>;

    MTQueue() = default;
    MTQueue(const MTQueue&) = delete;
    MTQueue& operator=(const MTQueue&) = delete;

    // Sends a message at once when it can (see above); otherwise, and for what the immediate
    // send did not take, appends and wakes every waiting reader. What a partial send left comes
    // out first, ahead of anything pushed meanwhile; after a failed send the whole message is
    // queued, so that the update thread's own write meets the failure.
    void push(Object object);
    // Null turns immediate sending off; returns once no immediate send is running.
    void setImmediateSend(ImmediateSend send);
    // Held while writing to the connection outside push; waits for an immediate send to finish.
    std::unique_lock<std::mutex> writerTurn();
    // True as soon as the queue holds an object, false when the deadline passes first, and at
    // once when it has already passed. Takes nothing.
    bool waitBeforeDate(std::chrono::steady_clock::time_point deadline);
    // Waits as long as it takes for an object.
    Object pop();
    // Null when the deadline passes without an object, and at once when it has already passed
    // (without even looking at the queue). The steady clock keeps a wall-clock step from
    // stretching the wait.
    std::optional<Object> popBeforeDate(std::chrono::steady_clock::time_point deadline);
    std::optional<Object> popDoNotBlock();
    // Soft: may be stale by the time the caller acts on it.
    std::uint32_t count() const;

private:
    // The caller holds queueLock_ and has seen the queue non-empty.
    Object takeHead();
    // Under the writer's turn: whether the message went out whole; queues the rest when not.
    bool sendUnlessQueued(std::vector<std::uint8_t>& message);
    void append(Object object, bool atFront);

    // Always taken before queueLock_ when both are held.
    std::mutex writerLock_;
    ImmediateSend immediateSend_;  // guarded by writerLock_
    mutable std::mutex queueLock_;
    std::condition_variable queueCondition_;
    std::deque<Object> queue_;
};

}  // namespace teleskiff
