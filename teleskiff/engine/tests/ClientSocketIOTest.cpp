/*
 * Tests the client I/O functions against a socket pair. The fixture puts one end into a client
 * record as both read and write handle, and each test plays the server on the other end. The cases
 * pin down these return values: readExactlyFromClient gives 1 for a full read and 0 when the
 * stream ends first. readFromClient gives the byte count, 0 at end and a negative value on error.
 * writeToClient gives 1 or -1, and waitForClientData gives 1, 0 on time-out, or -1.
 */
#include "ClientSocketIO.h"

#include "OwnedSocket.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;

// A plain connection: the record holds one end of a socket pair, the test plays the server on
// the other.
class PlainClientIOTest : public testing::Test {
protected:
    void SetUp() override {
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        clientEnd_ = OwnedSocket(ends[0]);
        server_ = OwnedSocket(ends[1]);
        record_.connectionreadhandle = clientEnd_.get();
        record_.connectionwritehandle = clientEnd_.get();
    }

    void serverSends(const std::string& bytes) {
        ASSERT_EQ(::send(server_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

    std::string serverReceives(std::size_t count) {
        std::string bytes(count, '\0');
        // MSG_WAITALL makes recv return only once all count bytes are in, unless the client end
        // closes or fails first.
        EXPECT_EQ(::recv(server_.get(), bytes.data(), count, MSG_WAITALL), static_cast<ssize_t>(count));
        return bytes;
    }

    OwnedSocket clientEnd_;
    OwnedSocket server_;
    client record_;
};

TEST_F(PlainClientIOTest, EmptyTransfersSucceedWithoutTouchingTheSocket) {
    client unconnected;  // both handles -1: any socket call would fail
    char byte = 0;
    // Counts of zero or below return 1 before any handle is used, which is why the invalid handles
    // cause no failure.
    EXPECT_EQ(readExactlyFromClient(&unconnected, &byte, 0), 1);
    EXPECT_EQ(readExactlyFromClient(&unconnected, &byte, -5), 1);
    EXPECT_EQ(writeToClient(&unconnected, &byte, 0), 1);
    EXPECT_EQ(writeToClient(&unconnected, &byte, -5), 1);
}

TEST_F(PlainClientIOTest, ReadExactlyGathersPiecesSentApart) {
    std::thread server([this] {
        serverSends("RFB 00");
        // The pause makes the two halves arrive as separate reads, so one read alone would return
        // only six bytes.
        std::this_thread::sleep_for(20ms);
        serverSends("3.008\n");
    });
    std::array<char, 12> banner{};

    EXPECT_EQ(readExactlyFromClient(&record_, banner.data(), 12), 1);
    server.join();
    EXPECT_EQ(std::string(banner.data(), banner.size()), "RFB 003.008\n");
}

TEST_F(PlainClientIOTest, ReadExactlyGivesZeroWhenTheStreamEndsEarly) {
    serverSends("RFB");
    // Replacing server_ drops the server end, so the client sees end of stream after the three
    // bytes.
    server_ = OwnedSocket();
    std::array<char, 12> banner{};

    EXPECT_EQ(readExactlyFromClient(&record_, banner.data(), 12), 0);
    EXPECT_EQ(std::string(banner.data(), 3), "RFB");
}

TEST_F(PlainClientIOTest, ReadFromClientReadsWhatIsThereThenTheEnd) {
    serverSends("abc");
    std::array<char, 40000> chunk{};

    EXPECT_EQ(readFromClient(&record_, chunk.data(), 40000), 3);
    server_ = OwnedSocket();
    EXPECT_EQ(readFromClient(&record_, chunk.data(), 40000), 0);
    client unconnected;
    EXPECT_LT(readFromClient(&unconnected, chunk.data(), 1), 0);
}

TEST_F(PlainClientIOTest, WriteSendsEverythingAndFailsOnceThePeerIsGone) {
    const std::string message("\x04\x01\x00\x00\x00\x00\xff\xe3", 8);  // a KeyEvent
    EXPECT_EQ(writeToClient(&record_, message.data(), static_cast<std::int32_t>(message.size())), 1);
    EXPECT_EQ(serverReceives(message.size()), message);

    server_ = OwnedSocket();  // a write now raises EPIPE, which must not end the process
    EXPECT_EQ(writeToClient(&record_, message.data(), static_cast<std::int32_t>(message.size())), -1);
}

TEST_F(PlainClientIOTest, LargeWriteArrivesWholeWhileThePeerReadsSlowly) {
    std::vector<char> large(4 * 1024 * 1024);
    // Four MiB is more than a socket buffer holds, so the write must keep going while the thread
    // drains it. The period of 251 makes a misplaced or repeated chunk show as a mismatch.
    for (std::size_t index = 0; index < large.size(); ++index) large[index] = static_cast<char>(index % 251);
    std::string received;
    std::thread server([&] { received = serverReceives(large.size()); });

    EXPECT_EQ(writeToClient(&record_, large.data(), static_cast<std::int32_t>(large.size())), 1);
    server.join();
    EXPECT_EQ(received, std::string(large.begin(), large.end()));
}

TEST_F(PlainClientIOTest, WaitReportsDataTimeOutAndError) {
    // Nothing has been sent yet, so both waits time out with 0. Once a byte is queued, the wait
    // returns 1 without waiting.
    EXPECT_EQ(waitForClientData(&record_, 0, 0), 0);
    EXPECT_EQ(waitForClientData(&record_, 0, 30000), 0);
    serverSends("x");
    EXPECT_EQ(waitForClientData(&record_, 5, 0), 1);

    client unconnected;
    EXPECT_EQ(waitForClientData(&unconnected, 0, 1000), -1);
}

TEST_F(PlainClientIOTest, WaitEndsWhenDataArrivesNotAtTheTimeOut) {
    std::thread server([this] {
        std::this_thread::sleep_for(50ms);
        serverSends("x");
    });
    const auto start = std::chrono::steady_clock::now();

    EXPECT_EQ(waitForClientData(&record_, 30, 0), 1);
    server.join();
    // Passes only if the wait returns when the byte arrives rather than running out the wait it
    // was given.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

}  // namespace
}  // namespace teleskiff
