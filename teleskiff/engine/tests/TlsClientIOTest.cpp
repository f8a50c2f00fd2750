/*
 * Drives the client socket functions over an SSL connection to a LoopbackStreamServer running in
 * the test process. SetUp skips the test when the openssl program cannot be found. Otherwise it
 * makes test certificates in a scratch folder and points SSL_CERT_FILE at their authority.
 * connectTo then starts a server with the given behaviour and connects through the "SSL" host
 * settings. With Source the server streams a byte pattern; with Echo it returns what it receives.
 * holdsPattern checks received bytes against that pattern from a running position.
 */
#include "ClientSocketIO.h"
#include "LoopbackStreamServer.h"
#include "NetworkConnection.h"
#include "ProgramSearch.h"
#include "ScopedEnvironment.h"
#include "ScratchFolder.h"
#include "StatusRecorder.h"
#include "TestCertificates.h"
#include "TestPreferences.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using Behaviour = LoopbackStreamServer::Behaviour;

// The socket functions on an SSL connection to a TLS server inside the test.
class TlsClientIOTest : public testing::Test {
protected:
    void SetUp() override {
        TestPreferences::isolated();
        if (!platform::testpeers::findProgram("openssl")) GTEST_SKIP() << "the openssl program is not installed";
        certificates_ = std::make_unique<TestCertificates>(scratch_.path());
        trustedRoots_ = std::make_unique<ScopedEnvironment>("SSL_CERT_FILE", certificates_->authority().string());
    }

    client* connectTo(Behaviour behaviour) {
        server_ = std::make_unique<LoopbackStreamServer>(behaviour, certificates_->good());
        connection_ = NetworkConnection::withHosts({"127.0.0.1"}, server_->port());
        // Returns null when the connection fails, and every test asserts on that.
        if (!connection_->connectWithSettings(TestPreferences::hostSettings("SSL"))) return nullptr;
        return connection_->clientstruct();
    }

    // position advances past each byte checked, so successive calls continue one stream.
    static bool holdsPattern(const std::vector<std::uint8_t>& bytes, std::uint64_t& position) {
        for (const std::uint8_t byte : bytes) {
            if (byte != LoopbackStreamServer::patternByte(position++)) return false;
        }
        return true;
    }

    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<TestCertificates> certificates_;
    std::unique_ptr<ScopedEnvironment> trustedRoots_;
    std::unique_ptr<LoopbackStreamServer> server_;
    std::unique_ptr<NetworkConnection> connection_;
};

TEST_F(TlsClientIOTest, ReadsALongStreamInOrderInReadLoopChunks) {
    client* record = connectTo(Behaviour::Source);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->readStream, nullptr);
    // The read handle must be non-blocking.
    EXPECT_TRUE(::fcntl(record->connectionreadhandle, F_GETFL) & O_NONBLOCK) << "the TLS layer waits in poll()";
    std::vector<std::uint8_t> chunk(40000);
    std::uint64_t position = 0;

    // 100 chunks of 40000 bytes, 4,000,000 bytes in all, must each fill completely and continue
    // the pattern without a gap.
    for (int read = 0; read < 100; ++read) {
        ASSERT_EQ(readExactlyFromClient(record, chunk.data(), static_cast<std::int32_t>(chunk.size())), 1);
        ASSERT_TRUE(holdsPattern(chunk, position)) << "chunk " << read;
    }
    // A plain read returns whatever count arrived, between 1 and the 40000 asked for.
    const std::int32_t some = readFromClient(record, chunk.data(), 40000);
    EXPECT_GT(some, 0);
    EXPECT_LE(some, 40000);
}

TEST_F(TlsClientIOTest, WaitSeesOnlyDecryptedDataAndZeroTimeOutLooksOnce) {
    client* record = connectTo(Behaviour::Echo);
    ASSERT_NE(record, nullptr);
    char byte = 0;
    // Zero-length reads and writes succeed at once.
    EXPECT_EQ(readExactlyFromClient(record, &byte, 0), 1);
    EXPECT_EQ(writeToClient(record, &byte, 0), 1);

    // Nothing has been sent yet, so both waits report no data.
    EXPECT_EQ(waitForClientData(record, 0, 0), 0);
    EXPECT_EQ(waitForClientData(record, 0, 30000), 0);
    ASSERT_EQ(writeToClient(record, "hello", 5), 1);
    EXPECT_EQ(waitForClientData(record, 10, 0), 1);
    std::array<char, 2> start{};
    ASSERT_EQ(readExactlyFromClient(record, start.data(), 2), 1);
    // The rest of the record now waits inside OpenSSL, where poll() cannot see it.
    EXPECT_EQ(waitForClientData(record, 0, 0), 1);
    std::array<char, 3> rest{};
    ASSERT_EQ(readExactlyFromClient(record, rest.data(), 3), 1);
    EXPECT_EQ(std::string(start.data(), 2) + std::string(rest.data(), 3), "hello");
}

TEST_F(TlsClientIOTest, EndOfTheServersStreamReadsAsZero) {
    client* record = connectTo(Behaviour::Sink);
    ASSERT_NE(record, nullptr);

    // Destroying the server closes its end of the connection.
    server_.reset();  // closes its side without a TLS close_notify

    // The wait reports the end as readable, and both reads then return 0.
    EXPECT_EQ(waitForClientData(record, 10, 0), 1);
    std::array<char, 16> buffer{};
    EXPECT_EQ(readFromClient(record, buffer.data(), 16), 0);
    EXPECT_EQ(readExactlyFromClient(record, buffer.data(), 16), 0);
}

// The update thread writes while the read loop waits and reads; then the connection is shut down
// from two threads at once. OpenSSL must never be entered by two threads together (the sanitizer
// builds check), every byte must come back in order, and both I/O threads must end.
TEST_F(TlsClientIOTest, ConcurrentReadAndWriteStayInOrderUntilDisconnect) {
    client* record = connectTo(Behaviour::Echo);
    ASSERT_NE(record, nullptr);
    StatusRecorder statuses(connection_.get());
    std::atomic<std::uint64_t> written{0};
    std::atomic<std::uint64_t> read{0};
    std::atomic<bool> inOrder{true};

    std::thread writer([&] {
        std::minstd_rand sizes(7);
        std::vector<std::uint8_t> message(4096);
        std::uint64_t position = 0;
        for (;;) {
            // Sizes run from 1 to 4096. The fixed seed gives the same sequence on every run.
            const std::size_t size = 1 + sizes() % message.size();
            for (std::size_t index = 0; index < size; ++index) message[index] = LoopbackStreamServer::patternByte(position + index);
            // The writer stops once a write fails, as it does after the disconnect.
            if (writeToClient(record, message.data(), static_cast<std::int32_t>(size)) != 1) return;
            position += size;
            // Updated only after a write returns, so the reader can be ahead by at most the
            // message in flight.
            written = position;
        }
    });
    std::thread reader([&] {
        std::vector<std::uint8_t> chunk(40000);
        std::uint64_t position = 0;
        for (;;) {
            // The reader stops on a failed wait or on a read of zero or less.
            if (waitForClientData(record, 0, 10000) < 0) return;
            const std::int32_t count = readFromClient(record, chunk.data(), static_cast<std::int32_t>(chunk.size()));
            if (count <= 0) return;
            // Shrinks the chunk to the received count so that only those bytes are checked, then
            // restores it to full size.
            chunk.resize(static_cast<std::size_t>(count));
            if (!holdsPattern(chunk, position)) inOrder = false;
            chunk.resize(40000);
            read = position;
        }
    });

    // Both run side by side until a good deal has come back, however slow the machine.
    constexpr std::uint64_t echoedBeforeTheEnd = 256 * 1024;
    // Polls every 10 ms until 256 KiB has come back or 60 seconds have passed.
    for (const auto deadline = std::chrono::steady_clock::now() + 60s;
         read.load() < echoedBeforeTheEnd && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(10ms);
    // Both disconnects run at once. The status "-4 Shutdown in progress." must still be recorded
    // exactly once.
    std::thread firstDisconnect([&] { connection_->disconnect(); });
    std::thread secondDisconnect([&] { connection_->disconnect(); });
    firstDisconnect.join();
    secondDisconnect.join();
    writer.join();
    reader.join();

    EXPECT_TRUE(inOrder);
    EXPECT_GT(read.load(), 0u);
    // The echo can exceed the recorded writes by at most one message of up to 4096 bytes.
    EXPECT_LE(read.load(), written.load() + 4096);
    EXPECT_EQ(statuses.count("-4 Shutdown in progress."), 1u);
}

}  // namespace
}  // namespace teleskiff
