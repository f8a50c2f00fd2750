#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace teleskiff {

// Unbounded first-in-first-out queue shared between threads: the input side pushes encoded
// client messages, the update thread pops and sends them.
class MTQueue {
public:
    // An encoded client message, or a marker string such as the end marker.
    using Object = std::variant<std::vector<std::uint8_t>, std::string>;
    static constexpr std::string_view EndObjectString = "MTQueueEndObjectString";

    MTQueue() = default;
    MTQueue(const MTQueue&) = delete;
    MTQueue& operator=(const MTQueue&) = delete;

    // Appends and wakes every waiting reader.
    void push(Object object);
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

    mutable std::mutex queueLock_;
    std::condition_variable queueCondition_;
    std::deque<Object> queue_;
};

}  // namespace teleskiff
