#include "MTQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using teleskiff::MTQueue;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

MTQueue::Object message(std::uint8_t first, std::uint8_t second = 0) {
    return Bytes{first, second};
}

const MTQueue::Object endMarker{std::string(MTQueue::EndObjectString)};

TEST(MTQueue, PopsInPushOrderAndCountsWhatIsLeft) {
    MTQueue queue;
    for (std::uint8_t index = 0; index < 5; ++index) queue.push(message(index));
    EXPECT_EQ(queue.count(), 5u);

    EXPECT_EQ(queue.pop(), message(0));
    EXPECT_EQ(queue.popDoNotBlock(), message(1));
    EXPECT_EQ(queue.popBeforeDate(steady_clock::now() + milliseconds(100)), message(2));
    EXPECT_EQ(queue.count(), 2u);
    EXPECT_EQ(queue.pop(), message(3));
    EXPECT_EQ(queue.pop(), message(4));
    EXPECT_EQ(queue.count(), 0u);
}

TEST(MTQueue, PastDeadlineGivesNullAtOnceAndLeavesQueuedObjects) {
    MTQueue queue;
    for (std::uint8_t index = 0; index < 3; ++index) queue.push(message(index));

    EXPECT_EQ(queue.popBeforeDate(steady_clock::now() - std::chrono::seconds(1)), std::nullopt);
    EXPECT_EQ(queue.count(), 3u);
    EXPECT_EQ(queue.pop(), message(0));
}

TEST(MTQueue, DeadlineOnAnEmptyQueueGivesNullAfterItPasses) {
    MTQueue queue;
    const auto start = steady_clock::now();

    EXPECT_EQ(queue.popBeforeDate(start + milliseconds(50)), std::nullopt);
    EXPECT_GE(steady_clock::now() - start, milliseconds(45));
}

TEST(MTQueue, PushFromAnotherThreadWakesADeadlineWaiterWithThatObject) {
    MTQueue queue;
    const auto deadline = steady_clock::now() + std::chrono::seconds(5);
    std::thread producer([&] {
        std::this_thread::sleep_for(milliseconds(10));
        queue.push(message(42));
    });

    const auto popped = queue.popBeforeDate(deadline);
    const auto returnedAt = steady_clock::now();
    producer.join();

    EXPECT_EQ(popped, message(42));
    EXPECT_LT(returnedAt, deadline - std::chrono::seconds(2));
}

TEST(MTQueue, PopDoNotBlockOnEmptyQueueGivesNull) {
    MTQueue queue;
    EXPECT_EQ(queue.popDoNotBlock(), std::nullopt);
}

TEST(MTQueue, EndMarkerBehindTwoMessagesComesOutThird) {
    MTQueue queue;
    queue.push(message(1));
    queue.push(message(2));
    queue.push(endMarker);

    EXPECT_EQ(queue.pop(), message(1));
    EXPECT_EQ(queue.pop(), message(2));
    EXPECT_EQ(queue.pop(), endMarker);
}

// The update thread's situation: several producers, one reader draining with deadlines until
// the end marker. Each message carries its producer and sequence number.
TEST(MTQueue, ManyProducersOneDeadlineReaderLoseNothingAndKeepEachProducersOrder) {
    constexpr std::uint8_t producerCount = 4;
    constexpr int messagesPerProducer = 2000;
    MTQueue queue;
    std::array<std::vector<int>, producerCount> received;
    bool readerTimedOut = false;

    std::thread reader([&] {
        while (true) {
            auto object = queue.popBeforeDate(steady_clock::now() + std::chrono::seconds(5));
            if (!object) {
                readerTimedOut = true;
                return;
            }
            const Bytes* bytes = std::get_if<Bytes>(&*object);
            if (bytes == nullptr) return;
            received.at((*bytes)[0]).push_back((*bytes)[1] | (*bytes)[2] << 8);
        }
    });
    std::vector<std::thread> producers;
    for (std::uint8_t producer = 0; producer < producerCount; ++producer) {
        producers.emplace_back([&queue, producer] {
            for (int sequence = 0; sequence < messagesPerProducer; ++sequence) {
                queue.push(Bytes{producer, static_cast<std::uint8_t>(sequence & 0xFF),
                                 static_cast<std::uint8_t>(sequence >> 8)});
            }
        });
    }
    for (std::thread& producer : producers) producer.join();
    queue.push(endMarker);
    reader.join();

    EXPECT_FALSE(readerTimedOut);
    std::vector<int> expected(messagesPerProducer);
    for (int sequence = 0; sequence < messagesPerProducer; ++sequence) expected[sequence] = sequence;
    for (const std::vector<int>& sequences : received) EXPECT_EQ(sequences, expected);
    EXPECT_EQ(queue.count(), 0u);
}

}  // namespace
