#pragma once

#include "MTQueue.h"
#include "QueuedMessages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <vector>

namespace teleskiff {

// One KeyEvent as it went onto the write queue.
struct Key {
    bool down;
    std::uint32_t keysym;
    bool operator==(const Key&) const = default;
};

inline Key down(std::uint32_t keysym) { return {true, keysym}; }
inline Key up(std::uint32_t keysym) { return {false, keysym}; }

inline void PrintTo(const Key& key, std::ostream* stream) {
    *stream << (key.down ? "down " : "up ") << "0x" << std::hex << key.keysym << std::dec;
}

// Every message on the queue, each of which must be a KeyEvent, decoded.
inline std::vector<Key> takeQueuedKeys(MTQueue& queue) {
    std::vector<Key> keys;
    for (const Message& message : takeQueuedMessages(queue)) {
        EXPECT_EQ(message.size(), 8u);
        EXPECT_EQ(message.at(0), 4);
        EXPECT_EQ(message.at(2), 0);
        EXPECT_EQ(message.at(3), 0);
        const std::uint32_t keysym = std::uint32_t{message.at(4)} << 24 | std::uint32_t{message.at(5)} << 16 |
                                     std::uint32_t{message.at(6)} << 8 | message.at(7);
        keys.push_back({message.at(1) == 1, keysym});
    }
    return keys;
}

}  // namespace teleskiff
