// The read loop against Xvnc: the first full update decodes into every tile, a bell on the X
// display reaches the application, and closing the connection ends the loop in the orderly way.

#include "LogCapture.h"
#include "LoggedMessages.h"
#include "NetworkConnection.h"
#include "PeerProcess.h"
#include "ProgramSearch.h"
#include "ProtocolRig.h"
#include "ScratchFolder.h"
#include "TestPreferences.h"
#include "XvncServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using platform::plist::Dictionary;

// The longest any wait here lasts: for the first update, the bell, or the loop's end.
constexpr auto patience = 10s;

// Polls every 10 ms. Returns false once the deadline has passed, without checking the condition
// one last time.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class ReadLoopPeerTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // A skip in SetUp skips the test body too, and leaves engine_ null for TearDown.
        if (!platform::testpeers::findProgram("Xvnc")) GTEST_SKIP() << "Xvnc is not installed";
        ProtocolRig::useTestPreferences();
        xvnc_ = std::make_unique<platform::testpeers::XvncServer>(
            scratch_.path() / "xvnc.log", std::vector<std::string>{"-geometry", "640x480", "-depth", "24"});
        connection_ = NetworkConnection::withHosts({"127.0.0.1"}, xvnc_->port());
        ASSERT_TRUE(connection_->connectWithSettings(TestPreferences::hostSettings("None")));
        auto settings = std::make_shared<Dictionary>(
            Dictionary{{"hostname", "peer"}, {"colordepthindex", ProtocolRig::colourDepthIndex(GetParam())}});
        engine_ = VNCProtocol::create(screen_, connection_, settings, application_);
        ASSERT_NE(engine_, nullptr);
        ASSERT_TRUE(engine_->setupProtocol());
        skiffscreen* record = screen_->screenstruct();
        // Clearing the flags after the handshake means everyTileMarked waits for the loop's own
        // first full update.
        for (int tile = 0; tile < record->tilesx * record->tilesy; ++tile) record->tilehaschanged[tile] = 0;
        // The loop reads on its own thread until the connection ends.
        loop_ = std::async(std::launch::async, [this] { engine_->readFromSocketInBackground(); });
    }

    void TearDown() override {
        if (!engine_) return;
        // Disconnecting ends the loop's blocking read. Waiting before the reset keeps the engine
        // alive while its loop still uses it.
        connection_->disconnect();
        if (loop_.valid()) loop_.wait();
        engine_.reset();
    }

    bool everyTileMarked() const {
        skiffscreen* record = screen_->screenstruct();
        // The flags are read under tilelock.
        std::lock_guard tiles(record->tilelock);
        for (int tile = 0; tile < record->tilesx * record->tilesy; ++tile)
            if (record->tilehaschanged[tile] == 0) return false;
        return true;
    }

    platform::LogCapture log_;
    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<platform::testpeers::XvncServer> xvnc_;
    ScriptedApplication application_;
    std::shared_ptr<SkiffScreen> screen_ = std::make_shared<SkiffScreen>();
    std::shared_ptr<NetworkConnection> connection_;
    std::unique_ptr<VNCProtocol> engine_;
    // Declared last, so it is destroyed first; a std::async future waits for its thread then.
    std::future<void> loop_;
};

TEST_P(ReadLoopPeerTest, FullUpdateDecodesAndBellBeeps) {
    EXPECT_TRUE(eventually([this] { return everyTileMarked(); }));
    // The bell check runs only where xkbbell is installed.
    if (platform::testpeers::findProgram("xkbbell")) {
        platform::testpeers::PeerProcess bell(
            {.arguments = {"xkbbell", "-display", xvnc_->displayName()}, .logFile = scratch_.path() / "bell.log"});
        EXPECT_TRUE(eventually([this] { return application_.beeps() >= 1; }));
    }
    connection_->disconnect();
    // The loop must end within the patience time after the disconnect.
    ASSERT_EQ(loop_.wait_for(patience), std::future_status::ready);
    // An orderly end may still log QBXConnectionClosedException, which this prefix does not match:
    // "QBXConnectionC" differs from "QBXConnectionE".
    for (const std::string& message : loggedMessages(log_))
        EXPECT_FALSE(message.starts_with("Caught QBXConnectionException")) << message;
}

INSTANTIATE_TEST_SUITE_P(Depths, ReadLoopPeerTest, testing::Values("32 bit", "16 bit"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // "32 bit" becomes "32Bit".
                             return std::string(info.param).substr(0, 2) + "Bit";
                         });

}  // namespace
}  // namespace teleskiff
