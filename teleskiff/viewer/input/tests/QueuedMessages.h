#pragma once

#include "MTQueue.h"

#include <cstdint>
#include <stdexcept>
#include <variant>
#include <vector>

namespace teleskiff {

using Message = std::vector<std::uint8_t>;

// Takes every message off the queue, in order; a marker string there fails the test's call.
inline std::vector<Message> takeQueuedMessages(MTQueue& queue) {
    std::vector<Message> messages;
    while (std::optional<MTQueue::Object> object = queue.popDoNotBlock()) {
        const Message* message = std::get_if<Message>(&*object);
        if (message == nullptr) throw std::logic_error("a marker string on the write queue");
        messages.push_back(*message);
    }
    return messages;
}

}  // namespace teleskiff
