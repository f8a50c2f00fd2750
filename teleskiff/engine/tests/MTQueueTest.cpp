/*
 * Tests MTQueue as a thread-safe FIFO of objects, here byte vectors and the end-marker string,
 * with blocking, non-blocking and deadline pops and a wait that leaves objects queued. The
 * immediate-send tests swap the socket for RecordingSend. They check that push offers a message
 * straight to the send only when nothing is queued or being written and the message is not a
 * marker, and that whatever part the send did not take is queued. The concurrency tests encode a
 * producer and a sequence number in each message and check each producer's order, first in the
 * queue and then on a shared wire.
 */
#include "MTQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using teleskiff::MTQueue;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// The second byte defaults to 0, so message(3) is {3, 0}.
MTQueue::Object message(std::uint8_t first, std::uint8_t second = 0) {
    return Bytes{first, second};
}

// The end marker is a string Object, so it compares unequal to every byte message.
const MTQueue::Object endMarker{std::string(MTQueue::EndObjectString)};

TEST(MTQueue, PopsInPushOrderAndCountsWhatIsLeft) {
    MTQueue queue;
    for (std::uint8_t index = 0; index < 5; ++index) queue.push(message(index));
    EXPECT_EQ(queue.count(), 5u);

    // All three pop forms take from the same front, so order holds across them.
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

    // A deadline already past returns nullopt even though objects are waiting, and removes
    // nothing.
    EXPECT_EQ(queue.popBeforeDate(steady_clock::now() - std::chrono::seconds(1)), std::nullopt);
    EXPECT_EQ(queue.count(), 3u);
    EXPECT_EQ(queue.pop(), message(0));
}

TEST(MTQueue, DeadlineOnAnEmptyQueueGivesNullAfterItPasses) {
    MTQueue queue;
    const auto start = steady_clock::now();

    EXPECT_EQ(queue.popBeforeDate(start + milliseconds(50)), std::nullopt);
    // Allows the call to return up to 5 ms before the 50 ms deadline.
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
    // Returning more than 2 s before the 5 s deadline shows the push woke the waiter, not the
    // deadline.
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
    // Written only by the reader and read only after reader.join().
    bool readerTimedOut = false;

    std::thread reader([&] {
        while (true) {
            auto object = queue.popBeforeDate(steady_clock::now() + std::chrono::seconds(5));
            if (!object) {
                readerTimedOut = true;
                return;
            }
            // The end marker is not Bytes, so a null pointer here ends the reader.
            const Bytes* bytes = std::get_if<Bytes>(&*object);
            if (bytes == nullptr) return;
            // Messages are {producer, low byte, high byte}. Sequence 300 is {p, 44, 1}, giving 44
            // | 1 << 8 = 300. at() throws on a producer byte of 4 or more.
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
    // Pushed only after every producer has joined, so the marker is the last object queued.
    queue.push(endMarker);
    reader.join();

    EXPECT_FALSE(readerTimedOut);
    std::vector<int> expected(messagesPerProducer);
    for (int sequence = 0; sequence < messagesPerProducer; ++sequence) expected[sequence] = sequence;
    // Each producer's 2000 sequences must arrive complete and in order; how producers interleave
    // with each other is not checked.
    for (const std::vector<int>& sequences : received) EXPECT_EQ(sequences, expected);
    EXPECT_EQ(queue.count(), 0u);
}

// Stands in for the socket: records every call and takes what the case says.
struct RecordingSend {
    explicit RecordingSend(std::ptrdiff_t takes) : taken(takes) {}

    // With taken 3 and size 8 the call returns 3; with taken 100 it returns 8; with taken -1 it
    // returns -1.
    std::ptrdiff_t taken;  // negative: a failed send; above the size: all of it
    std::vector<Bytes> offered;
    std::vector<std::thread::id> callers;

    MTQueue::ImmediateSend function() {
        // The lambda captures this, so the RecordingSend must outlive every push that can reach
        // the function.
        return [this](const std::uint8_t* data, std::size_t size) -> std::ptrdiff_t {
            offered.emplace_back(data, data + size);
            callers.push_back(std::this_thread::get_id());
            return taken < 0 ? taken : std::min<std::ptrdiff_t>(taken, static_cast<std::ptrdiff_t>(size));
        };
    }
};

std::vector<MTQueue::Object> drained(MTQueue& queue) {
    std::vector<MTQueue::Object> objects;
    while (std::optional<MTQueue::Object> object = queue.popDoNotBlock()) objects.push_back(std::move(*object));
    return objects;
}

TEST(MTQueue, ImmediateSendOnAnIdleQueueQueuesOnlyWhatTheSocketDidNotTake) {
    const Bytes key{4, 1, 0, 0, 0, 0, 0, 0x61};
    struct Case {
        const char* name;
        std::ptrdiff_t taken;
        std::vector<MTQueue::Object> queued;
    };
    // With 3 of the 8 key bytes taken, the other 5, {0, 0, 0, 0, 0x61}, are queued as one object.
    // With 0 taken or a failure, the whole key is queued.
    const Case cases[] = {
        {"all taken", 100, {}},
        {"part taken", 3, {Bytes{0, 0, 0, 0, 0x61}}},
        {"no room", 0, {key}},
        {"send failed", -1, {key}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MTQueue queue;
        RecordingSend send{c.taken};
        queue.setImmediateSend(send.function());

        queue.push(key);

        EXPECT_EQ(send.offered, std::vector<Bytes>{key});
        // The send runs inside push, on the pushing thread.
        EXPECT_EQ(send.callers, std::vector<std::thread::id>{std::this_thread::get_id()});
        EXPECT_EQ(drained(queue), c.queued);
    }
}

// Whatever is queued or being written goes first: the immediate send is not even offered the
// message, and markers are never offered.
TEST(MTQueue, PushQueuesBehindAnyQueuedObjectAWriterOrAMarker) {
    const MTQueue::Object earlier = message(1);
    const MTQueue::Object later = message(2);
    struct Case {
        const char* name;
        bool holdWriterTurn;
        std::optional<MTQueue::Object> alreadyQueued;
        MTQueue::Object pushed;
        std::vector<MTQueue::Object> queued;
    };
    const Case cases[] = {
        {"a message queued", false, earlier, later, {earlier, later}},
        {"a marker queued", false, endMarker, later, {endMarker, later}},
        {"writer busy", true, std::nullopt, later, {later}},
        {"a marker pushed", false, std::nullopt, endMarker, {endMarker}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MTQueue queue;
        // Queued before setImmediateSend, so this object is never offered to the send.
        if (c.alreadyQueued) queue.push(*c.alreadyQueued);
        RecordingSend send{100};
        queue.setImmediateSend(send.function());
        {
            // A default unique_lock owns nothing, so the writer's turn is held only in the case
            // that asks for it.
            std::unique_lock<std::mutex> turn;
            // The push on the other thread must finish while this thread holds the turn, otherwise
            // join would deadlock. So push queues rather than waiting for the writer.
            if (c.holdWriterTurn) turn = queue.writerTurn();
            // Pushed from another thread, as a key is while the update thread writes.
            std::thread([&] { queue.push(c.pushed); }).join();
        }

        EXPECT_TRUE(send.offered.empty());
        EXPECT_EQ(drained(queue), c.queued);
    }
}

TEST(MTQueue, RestOfAPartialSendGoesOutBeforeMessagesPushedAfterIt) {
    MTQueue queue;
    RecordingSend send{2};
    queue.setImmediateSend(send.function());

    // The send takes 2 of 6 bytes and {0, 10, 0, 20} is queued. The second push then finds an
    // object queued and queues behind it without being offered.
    queue.push(Bytes{5, 1, 0, 10, 0, 20});
    queue.push(Bytes{4, 1, 0, 0, 0, 0, 0, 0x61});

    EXPECT_EQ(send.offered.size(), 1u);
    EXPECT_EQ(drained(queue), (std::vector<MTQueue::Object>{Bytes{0, 10, 0, 20}, Bytes{4, 1, 0, 0, 0, 0, 0, 0x61}}));
}

TEST(MTQueue, WithoutImmediateSendEveryMessageIsQueued) {
    MTQueue queue;
    RecordingSend send{100};
    queue.setImmediateSend(send.function());
    // Setting nullptr clears the send that was just installed.
    queue.setImmediateSend(nullptr);

    queue.push(message(7));

    EXPECT_TRUE(send.offered.empty());
    EXPECT_EQ(drained(queue), std::vector<MTQueue::Object>{message(7)});
}

TEST(MTQueue, WaitBeforeDateSeesAQueuedObjectWithoutTakingIt) {
    MTQueue queue;
    // Empty queue: returns false once the 50 ms deadline passes.
    EXPECT_FALSE(queue.waitBeforeDate(steady_clock::now() + milliseconds(50)));

    std::thread producer([&] { queue.push(message(9)); });
    EXPECT_TRUE(queue.waitBeforeDate(steady_clock::now() + std::chrono::seconds(30)));
    producer.join();
    EXPECT_EQ(queue.count(), 1u);
    // As with popBeforeDate, a past deadline gives false even with one object queued.
    EXPECT_FALSE(queue.waitBeforeDate(steady_clock::now() - std::chrono::seconds(1)));
}

// The update thread and the immediate send together, both writing to one wire: producers push
// numbered messages while the socket takes a random part of each, a drainer writes the rest as the
// update thread does (the writer's turn first, then pop). On the wire every producer's messages
// must arrive whole and in order.
TEST(MTQueue, ImmediateSendsAndTheDrainerKeepEachProducersOrderOnTheWire) {
    constexpr std::uint8_t producerCount = 4;
    constexpr int messagesPerProducer = 3000;
    MTQueue queue;
    Bytes wire;
    // A fixed seed makes the sequence of send splits the same on every run.
    std::mt19937 random(38);
    queue.setImmediateSend([&](const std::uint8_t* data, std::size_t size) -> std::ptrdiff_t {
        // Draws 0 to size + 2 and clips to size. For a 3-byte message, 3 of the 6 values send it
        // whole, and 0 sends nothing.
        const std::size_t taken = std::uniform_int_distribution<std::size_t>(0, size + 2)(random);
        const std::size_t sent = std::min(taken, size);
        wire.insert(wire.end(), data, data + sent);
        return static_cast<std::ptrdiff_t>(sent);
    });
    bool drainerTimedOut = false;
    std::thread drainer([&] {
        for (;;) {
            // Holds the writer's turn while popping; as the writer-busy case shows, pushes then
            // queue instead of calling the send, so the drainer's writes and the send's writes do
            // not interleave.
            if (!queue.waitBeforeDate(steady_clock::now() + std::chrono::seconds(30))) {
                drainerTimedOut = true;
                return;
            }
            const std::unique_lock turn = queue.writerTurn();
            while (std::optional<MTQueue::Object> object = queue.popDoNotBlock()) {
                const Bytes* bytes = std::get_if<Bytes>(&*object);
                // The marker ends the drainer; leaving the scope releases the turn.
                if (bytes == nullptr) return;
                wire.insert(wire.end(), bytes->begin(), bytes->end());
            }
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
    drainer.join();

    EXPECT_FALSE(drainerTimedOut);
    // Every byte must reach the wire exactly once: 3 bytes × 4 producers × 3000 messages = 36000.
    ASSERT_EQ(wire.size(), std::size_t{3} * producerCount * messagesPerProducer);
    std::array<std::vector<int>, producerCount> received;
    for (std::size_t at = 0; at < wire.size(); at += 3) {
        // Reading in 3-byte steps assumes messages lie whole and back to back. A producer byte of
        // 4 or more fails here; a misaligned frame also upsets the sequence check below.
        ASSERT_LT(wire[at], producerCount) << "a message torn apart at byte " << at;
        received[wire[at]].push_back(wire[at + 1] | wire[at + 2] << 8);
    }
    std::vector<int> expected(messagesPerProducer);
    for (int sequence = 0; sequence < messagesPerProducer; ++sequence) expected[sequence] = sequence;
    for (const std::vector<int>& sequences : received) EXPECT_EQ(sequences, expected);
}

}  // namespace
