// The update thread after a completed handshake, its steps paced by the test: when it asks for
// updates, how it sends queued messages, and how it ends.

#include "ClientSocketIO.h"
#include "MTQueue.h"
#include "ProtocolRig.h"
#include "RfbBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <optional>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using namespace rfbbytes;
using namespace std::chrono_literals;

constexpr std::uint16_t width = 320;
constexpr std::uint16_t height = 200;
constexpr auto patience = 10s;       // for what must happen
constexpr auto quietPeriod = 200ms;  // for what must not

const Bytes incrementalRequest = updateRequest(true, width, height);

Bytes times(const Bytes& bytes, std::size_t count) {
    Bytes all;
    for (std::size_t copy = 0; copy < count; ++copy) all.insert(all.end(), bytes.begin(), bytes.end());
    return all;
}

class UpdateThreadTest : public testing::Test {
protected:
    void connect(std::string_view desktopName = "peer desktop") {
        rig_ = std::make_unique<ProtocolRig>(
            std::vector<ScriptedRfbServer::Chunk>{
                {0, joined({text("RFB 003.008\n"), securityTypes38({1}), securityResult(0),
                            serverInit(width, height, standard32(), desktopName)})}},
            false);
        ASSERT_TRUE(rig_->engine->setupProtocol());
        handshakeBytes_ = expectedHandshakeLength();
        ASSERT_TRUE(rig_->server.waitForReceived(handshakeBytes_, patience));
    }

    // Version, type, ClientInit, SetEncodings, SetPixelFormat, the first request.
    static std::size_t expectedHandshakeLength() { return 12 + 1 + 1 + setEncodingsWithoutSettings().size() + 20 + 10; }

    // What the client wrote after the handshake.
    Bytes sinceHandshake() const {
        const Bytes all = rig_->server.received();
        return Bytes(all.begin() + static_cast<std::ptrdiff_t>(handshakeBytes_), all.end());
    }

    bool receivedSinceHandshake(std::size_t count, std::chrono::milliseconds timeout = patience) const {
        return rig_->server.waitForReceived(handshakeBytes_ + count, timeout);
    }

    void push(Bytes message) { rig_->connection->writeQueue()->push(std::move(message)); }

    // Waits until the key events since the handshake add up to `keyBytes`, with the update
    // requests between them left out, and sorts them by the thread named in their keysym's second
    // byte: the sequence numbers each thread's keys carry. False when a message is neither.
    template <std::size_t threads>
    bool waitForKeys(std::size_t keyBytes, std::array<std::vector<int>, threads>& sequences) const {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            for (std::vector<int>& each : sequences) each.clear();
            const Bytes wire = sinceHandshake();
            std::size_t keys = 0;
            std::size_t at = 0;
            while (at < wire.size()) {
                if (wire[at] == 3 && at + incrementalRequest.size() <= wire.size()) {
                    at += incrementalRequest.size();
                } else if (wire[at] == 4 && at + 8 <= wire.size() && wire[at + 5] < threads) {
                    sequences[wire[at + 5]].push_back(wire[at + 6] << 8 | wire[at + 7]);
                    keys += 8;
                    at += 8;
                } else if (at + 10 > wire.size()) {
                    break;  // a message not wholly received yet
                } else {
                    ADD_FAILURE() << "no message starts at byte " << at;
                    return false;
                }
            }
            if (keys == keyBytes) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            rig_->server.waitForReceived(rig_->server.received().size() + 1, 100ms);
        }
    }
    void pushMarker(std::string marker) { rig_->connection->writeQueue()->push(std::move(marker)); }

    std::unique_ptr<ProtocolRig> rig_;
    std::size_t handshakeBytes_ = 0;
};

TEST_F(UpdateThreadTest, SilentServerGetsARequestOnEvery61stStep) {
    connect();
    StepGate& gate = rig_->gate;

    gate.allowSteps(60);
    ASSERT_TRUE(gate.waitUntilWaitingAt(61, patience));
    EXPECT_FALSE(receivedSinceHandshake(1, quietPeriod));

    gate.allowSteps(61);
    ASSERT_TRUE(gate.waitUntilWaitingAt(62, patience));
    ASSERT_TRUE(receivedSinceHandshake(incrementalRequest.size()));

    gate.allowSteps(121);
    ASSERT_TRUE(gate.waitUntilWaitingAt(122, patience));
    EXPECT_FALSE(receivedSinceHandshake(incrementalRequest.size() + 1, quietPeriod));

    gate.allowSteps(122);
    ASSERT_TRUE(gate.waitUntilWaitingAt(123, patience));
    ASSERT_TRUE(receivedSinceHandshake(2 * incrementalRequest.size()));
    EXPECT_EQ(sinceHandshake(), times(incrementalRequest, 2));
}

// The read loop notes every chunk it receives; the step in which that happens ends with a
// request, and the idle count starts again from there.
TEST_F(UpdateThreadTest, ChattyServerGetsARequestAtTheEndOfEveryStep) {
    connect();
    StepGate& gate = rig_->gate;
    constexpr std::uint64_t chattySteps = 5;

    for (std::uint64_t step = 1; step <= chattySteps; ++step) {
        rig_->engine->noteServerData();
        gate.allowSteps(step);
        ASSERT_TRUE(gate.waitUntilWaitingAt(step + 1, patience));
        ASSERT_TRUE(receivedSinceHandshake(step * incrementalRequest.size())) << "step " << step;
    }
    gate.allowSteps(chattySteps + 60);
    ASSERT_TRUE(gate.waitUntilWaitingAt(chattySteps + 61, patience));
    EXPECT_FALSE(receivedSinceHandshake(chattySteps * incrementalRequest.size() + 1, quietPeriod));
    gate.allowSteps(chattySteps + 61);
    ASSERT_TRUE(receivedSinceHandshake((chattySteps + 1) * incrementalRequest.size()));
    EXPECT_EQ(sinceHandshake(), times(incrementalRequest, chattySteps + 1));
}

// Queued messages go out as they are taken; a request that is due waits for the step's end, which
// the end marker brings forward without ending the thread while the connection lives.
TEST_F(UpdateThreadTest, QueuedMessagesGoOutAtOnceAndTheRequestAtTheStepsEnd) {
    connect();
    StepGate& gate = rig_->gate;
    gate.setStepLength(1h);
    gate.allowSteps(2);
    ASSERT_TRUE(gate.waitUntilWaitingAt(1, patience));
    rig_->engine->noteServerData();
    const Bytes keyDown = u8({4, 1, 0, 0, 0, 0, 0, 0x61});
    const Bytes keyUp = u8({4, 0, 0, 0, 0, 0, 0, 0x61});

    push(keyDown);
    push(keyUp);
    ASSERT_TRUE(receivedSinceHandshake(2 * keyDown.size()));
    EXPECT_FALSE(receivedSinceHandshake(2 * keyDown.size() + 1, quietPeriod));

    pushMarker(std::string(MTQueue::EndObjectString));
    ASSERT_TRUE(gate.waitUntilWaitingAt(2, patience));
    ASSERT_TRUE(receivedSinceHandshake(2 * keyDown.size() + incrementalRequest.size()));
    const Bytes pointer = u8({5, 1, 0, 10, 0, 20});
    push(pointer);
    ASSERT_TRUE(receivedSinceHandshake(2 * keyDown.size() + incrementalRequest.size() + pointer.size()));
    EXPECT_EQ(sinceHandshake(), joined({keyDown, keyUp, incrementalRequest, pointer}));
    EXPECT_EQ(rig_->connection->clientstruct()->connectionstatus.load(), ConnectionStatus::connected);
}

// A key does not wait for the update thread: held at the start of a step, it takes nothing from
// the queue, yet the message reaches the server.
TEST_F(UpdateThreadTest, MessagePushedWhileTheThreadIsHeldReachesTheServer) {
    connect();
    StepGate& gate = rig_->gate;
    ASSERT_TRUE(gate.waitUntilWaitingAt(1, patience));
    const Bytes keyDown = u8({4, 1, 0, 0, 0, 0, 0, 0x61});
    const Bytes keyUp = u8({4, 0, 0, 0, 0, 0, 0, 0x61});

    push(keyDown);
    push(keyUp);

    ASSERT_TRUE(receivedSinceHandshake(2 * keyDown.size()));
    EXPECT_EQ(sinceHandshake(), joined({keyDown, keyUp}));
    EXPECT_EQ(rig_->connection->writeQueue()->count(), 0u);
    gate.openForGood();
}

// Two input threads push while the update thread, busy with the server's data, drains the queue
// and asks for updates: on the wire each thread's keys come whole and in the order pushed.
TEST_F(UpdateThreadTest, KeysFromTwoThreadsKeepTheirOrderBesideTheThreadsWrites) {
    connect();
    StepGate& gate = rig_->gate;
    gate.setStepLength(1ms);
    gate.openForGood();
    constexpr std::uint8_t threadCount = 2;
    constexpr int keysPerThread = 3000;
    std::atomic<bool> pushing{true};
    std::thread chatter([&] {
        while (pushing.load()) rig_->engine->noteScreenUpdated();
    });
    std::vector<std::thread> typists;
    for (std::uint8_t typist = 0; typist < threadCount; ++typist) {
        typists.emplace_back([this, typist] {
            for (int sequence = 0; sequence < keysPerThread; ++sequence)
                push(u8({4, 1, 0, 0, 0, typist, static_cast<std::uint8_t>(sequence >> 8),
                         static_cast<std::uint8_t>(sequence & 0xFF)}));
        });
    }
    for (std::thread& typist : typists) typist.join();
    pushing.store(false);
    chatter.join();

    const std::size_t keyBytes = std::size_t{8} * threadCount * keysPerThread;
    std::array<std::vector<int>, threadCount> received;
    ASSERT_TRUE(waitForKeys(keyBytes, received));
    std::vector<int> expected(keysPerThread);
    for (int sequence = 0; sequence < keysPerThread; ++sequence) expected[sequence] = sequence;
    for (const std::vector<int>& sequences : received) EXPECT_EQ(sequences, expected);
}

// The read loop waits for the update thread: that wait returns only once the thread is over.
TEST_F(UpdateThreadTest, DisconnectEndsTheThreadWithoutAFurtherRequest) {
    connect();
    StepGate& gate = rig_->gate;
    gate.setStepLength(1h);
    gate.allowSteps(1);
    ASSERT_TRUE(gate.waitUntilWaitingAt(1, patience));
    rig_->engine->noteServerData();
    auto readLoopEnd = std::async(std::launch::async, [this] { rig_->engine->waitForUpdateThreadEnd(); });
    EXPECT_EQ(readLoopEnd.wait_for(quietPeriod), std::future_status::timeout);

    rig_->connection->disconnect();

    ASSERT_EQ(readLoopEnd.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(gate.requestedLengths().size(), 1u);
    ASSERT_TRUE(rig_->server.waitForClientClosed(patience));
    EXPECT_EQ(sinceHandshake(), Bytes());
}

TEST_F(UpdateThreadTest, ThreadHeldAtAStepKeepsTheReadLoopWaiting) {
    connect();
    StepGate& gate = rig_->gate;
    ASSERT_TRUE(gate.waitUntilWaitingAt(1, patience));
    rig_->connection->disconnect();
    auto readLoopEnd = std::async(std::launch::async, [this] { rig_->engine->waitForUpdateThreadEnd(); });
    EXPECT_EQ(readLoopEnd.wait_for(quietPeriod), std::future_status::timeout);

    gate.allowSteps(1);

    EXPECT_EQ(readLoopEnd.wait_for(patience), std::future_status::ready);
}

TEST_F(UpdateThreadTest, FailedWriteDisconnects) {
    connect();
    StepGate& gate = rig_->gate;
    gate.setStepLength(1h);
    gate.allowSteps(1);
    ASSERT_TRUE(gate.waitUntilWaitingAt(1, patience));
    rig_->server.disconnect();

    push(u8({4, 1, 0, 0, 0, 0, 0, 0x61}));

    auto readLoopEnd = std::async(std::launch::async, [this] { rig_->engine->waitForUpdateThreadEnd(); });
    ASSERT_EQ(readLoopEnd.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(rig_->connection->clientstruct()->connectionstatus.load(), ConnectionStatus::ended);
}

TEST_F(UpdateThreadTest, StepLastsTheUpdateStep) {
    connect();
    ASSERT_TRUE(rig_->gate.waitUntilWaitingAt(1, patience));
    ASSERT_EQ(rig_->gate.requestedLengths().size(), 1u);
    EXPECT_EQ(rig_->gate.requestedLengths()[0].count(), 0.016420361254375893);
}

// A Panelcast server: a step lasts a day, so no request follows the handshake's, while queued
// messages still go out at once.
TEST_F(UpdateThreadTest, PanelcastStepLastsADay) {
    connect("Panelcast on studio");
    ASSERT_TRUE(rig_->gate.waitUntilWaitingAt(1, patience));
    ASSERT_EQ(rig_->gate.requestedLengths().size(), 1u);
    EXPECT_EQ(rig_->gate.requestedLengths()[0].count(), 86400.0);
}

TEST_F(UpdateThreadTest, PanelcastGetsNoRequestWithTheRealSteps) {
    rig_ = std::make_unique<ProtocolRig>(
        std::vector<ScriptedRfbServer::Chunk>{
            {0, joined({text("RFB 003.008\n"), securityTypes38({1}), securityResult(0),
                        serverInit(width, height, standard32(), "Panelcast")})}},
        false);
    rig_->engine->setStepDeadline([](std::chrono::duration<double> step) {
        return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(step);
    });
    ASSERT_TRUE(rig_->engine->setupProtocol());
    handshakeBytes_ = expectedHandshakeLength();
    ASSERT_TRUE(rig_->server.waitForReceived(handshakeBytes_, patience));
    rig_->engine->noteServerData();
    const Bytes pointer = u8({5, 0, 0, 1, 0, 2});

    push(pointer);

    ASSERT_TRUE(receivedSinceHandshake(pointer.size()));
    EXPECT_FALSE(receivedSinceHandshake(pointer.size() + 1, quietPeriod));
    EXPECT_EQ(sinceHandshake(), pointer);
}

// ---- requests that follow the read loop ---------------------------------------------------------

Bytes framebufferUpdate(std::uint16_t count, const Bytes& rectangles) {
    return joined({u8({0, 0}), u16(count), rectangles});
}

Bytes rectangleHeader(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, std::int32_t encoding) {
    return joined({u16(x), u16(y), u16(w), u16(h), u32(static_cast<std::uint32_t>(encoding))});
}

// A Raw rectangle of four-byte pixels.
Bytes rawRectangle(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h) {
    return joined({rectangleHeader(x, y, w, h, 0), repeated(0x5a, std::size_t{w} * h * 4)});
}

Bytes cutTextHeader(std::uint32_t length) {
    return joined({u8({3, 0, 0, 0}), u32(length)});
}

const Bytes bell = u8({2});

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// The read loop runs on a thread of its own against a server that sends its script as the
// client's bytes arrive; the test holds or lets go the update thread's steps.
class ReadLoopRequestTest : public UpdateThreadTest {
protected:
    void connectWithScript(std::vector<ScriptedRfbServer::Chunk> afterHandshake) {
        std::vector<ScriptedRfbServer::Chunk> script{
            {0, joined({text("RFB 003.008\n"), securityTypes38({1}), securityResult(0),
                        serverInit(width, height, standard32(), "peer desktop")})}};
        for (ScriptedRfbServer::Chunk& chunk : afterHandshake) {
            chunk.afterClientBytes += expectedHandshakeLength();
            script.push_back(std::move(chunk));
        }
        rig_ = std::make_unique<ProtocolRig>(std::move(script), false);
        ASSERT_TRUE(rig_->engine->setupProtocol());
        handshakeBytes_ = expectedHandshakeLength();
        readLoop_ = std::async(std::launch::async, [this] { rig_->engine->readFromSocketInBackground(); });
    }

    // The read loop ends the update thread itself and waits for it (through the gate, which may
    // hold a step the test did not allow); a second waiter from here at the same time could hang.
    void TearDown() override {
        if (!rig_) return;
        rig_->connection->disconnect();
        rig_->gate.openForGood();
        if (readLoop_.valid()) readLoop_.wait();
    }

    std::future<void> readLoop_;
};

// The server answered with a change: the next request goes out although the step lasts an hour.
TEST_F(ReadLoopRequestTest, AnUpdateThatChangedTheFramebufferIsFollowedByARequestAtOnce) {
    connectWithScript({{0, framebufferUpdate(1, rawRectangle(10, 20, 4, 3))}});
    rig_->gate.setStepLength(1h);
    rig_->gate.allowSteps(1);
    ASSERT_TRUE(receivedSinceHandshake(incrementalRequest.size()));
    EXPECT_EQ(sinceHandshake(), incrementalRequest);
}

// The request after an update that changed the framebuffer's size names the new size.
TEST_F(ReadLoopRequestTest, TheRequestAfterADesktopResizeNamesTheNewSize) {
    connectWithScript({{0, framebufferUpdate(1, rectangleHeader(0, 0, 200, 120, -223))}});
    rig_->gate.setStepLength(1h);
    rig_->gate.allowSteps(1);
    const Bytes newSizeRequest = updateRequest(true, 200, 120);
    ASSERT_TRUE(receivedSinceHandshake(newSizeRequest.size()));
    EXPECT_EQ(sinceHandshake(), newSizeRequest);
}

// An answer that arrives while the read loop is still completing an earlier message is read
// with that message's bytes, not as a chunk of its own: it still counts as the server's answer,
// and the step in which it came ends with a request.
TEST_F(ReadLoopRequestTest, AMessageReadWhileAnEarlierOneIsCompletedStillCounts) {
    const Bytes keyDown = u8({4, 1, 0, 0, 0, 0, 0, 0x61});
    const std::string cut(64, 'c');
    const Bytes cutBytes(cut.begin(), cut.end());
    // A bell and the start of a cut text; the rest of the text and a second bell once the client
    // has sent a request and the key.
    connectWithScript({{0, joined({bell, cutTextHeader(static_cast<std::uint32_t>(cut.size())),
                                   Bytes(cutBytes.begin(), cutBytes.begin() + 10)})},
                       {incrementalRequest.size() + keyDown.size(),
                        joined({Bytes(cutBytes.begin() + 10, cutBytes.end()), bell})}});
    StepGate& gate = rig_->gate;
    ASSERT_TRUE(waitUntil([&] { return rig_->application.beeps() == 1; }, patience));
    gate.allowSteps(1);
    ASSERT_TRUE(receivedSinceHandshake(incrementalRequest.size()));

    gate.setStepLength(1h);
    gate.allowSteps(2);
    push(keyDown);
    ASSERT_TRUE(waitUntil([&] { return rig_->application.beeps() == 2; }, patience));
    ASSERT_EQ(rig_->application.pasteboardTexts(), std::vector<std::string>{cut});
    pushMarker(std::string(MTQueue::EndObjectString));

    ASSERT_TRUE(receivedSinceHandshake(2 * incrementalRequest.size() + keyDown.size()));
    EXPECT_EQ(sinceHandshake(), joined({incrementalRequest, keyDown, incrementalRequest}));
}

}  // namespace
}  // namespace teleskiff
