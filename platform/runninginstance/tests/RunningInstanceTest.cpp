// Starts of a program that runs once per user, each a process of its own (the peer): one after
// another, many at once, and after a copy that left its socket behind, one that hangs, and a
// start killed while it held the lock.

#include "PeerProcess.h"
#include "Readiness.h"
#include "RunningInstance.h"
#include "ScratchFolder.h"
#include "UniqueFd.h"


#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Where the build put the peer program (defined in a source the build makes).
extern const char* const runningInstancePeer;

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testpeers::PeerProcess;

// Long enough for a start on a heavily loaded machine; a wait ends as soon as its state holds.
constexpr std::chrono::milliseconds patience = 60s;

std::size_t linesSaid(const PeerProcess& peer, const std::string& said) {
    std::istringstream lines(peer.logText());
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);) count += line == said ? 1 : 0;
    return count;
}

bool endedWithZero(PeerProcess& peer) {
    if (!testpeers::waitUntil([&] { return !peer.isRunning(); }, patience)) return false;
    const std::optional<int> status = peer.waitStatus();
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

class RunningInstanceTest : public ::testing::Test {
protected:
    fs::path socketFile() const { return scratch_.path() / "Program"; }
    QString socketPath() const { return QString::fromStdString(socketFile().string()); }

    std::unique_ptr<PeerProcess> start() {
        return std::make_unique<PeerProcess>(PeerProcess::Options{
            .arguments = {runningInstancePeer, socketFile().string()},
            .logFile = scratch_.path() / ("peer-" + std::to_string(++started_) + ".log")});
    }

    // Once the peer has said `line` `times` times.
    static bool says(const PeerProcess& peer, const std::string& line, std::size_t times = 1) {
        return testpeers::waitUntil([&] { return linesSaid(peer, line) >= times; }, patience);
    }

    std::vector<std::unique_ptr<PeerProcess>> startAtOnce(std::size_t copies) {
        std::vector<std::unique_ptr<PeerProcess>> peers;
        for (std::size_t copy = 0; copy < copies; ++copy) peers.push_back(start());
        return peers;
    }

    // Once all but one have ended: the one still running, which said so, when every other handed
    // over to a running copy and ended with 0; otherwise null.
    static PeerProcess* theOneRunning(const std::vector<std::unique_ptr<PeerProcess>>& peers) {
        const auto runningCount = [&] {
            return std::count_if(peers.begin(), peers.end(), [](const auto& peer) { return peer->isRunning(); });
        };
        if (!testpeers::waitUntil([&] { return runningCount() <= 1; }, patience) || runningCount() != 1) {
            for (const auto& peer : peers)
                ADD_FAILURE() << "still running: " << peer->isRunning() << "\n" << peer->logText();
            return nullptr;
        }
        PeerProcess* running = nullptr;
        for (const auto& peer : peers) {
            if (peer->isRunning()) {
                running = peer.get();
                EXPECT_EQ(linesSaid(*peer, "running"), 1U) << peer->logText();
            } else {
                EXPECT_TRUE(endedWithZero(*peer)) << peer->logText();
                EXPECT_EQ(linesSaid(*peer, "handed over"), 1U) << peer->logText();
            }
        }
        return running;
    }

    testpeers::ScratchFolder scratch_;
    int started_ = 0;
};

TEST_F(RunningInstanceTest, ALaterStartHandsOverToTheRunningCopyWhichComesForward) {
    const auto first = start();
    ASSERT_TRUE(says(*first, "running")) << first->logText();

    const auto second = start();

    EXPECT_TRUE(endedWithZero(*second)) << second->logText();
    EXPECT_EQ(linesSaid(*second, "handed over"), 1U) << second->logText();
    EXPECT_TRUE(RunningInstance::askToComeForward(socketPath()));
    EXPECT_TRUE(says(*first, "came forward", 2)) << first->logText();
    EXPECT_EQ(linesSaid(*first, "came forward"), 2U);
    EXPECT_TRUE(first->isRunning());
}

TEST_F(RunningInstanceTest, OfCopiesStartedAtOnceOneRunsAndEveryOtherHandsOverToIt) {
    constexpr std::size_t copies = 8;

    const auto peers = startAtOnce(copies);

    const PeerProcess* const running = theOneRunning(peers);
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(says(*running, "came forward", copies - 1)) << running->logText();
}

enum class Left { socketOfEndedCopy, hungCopy, lockOfKilledStart };

struct LeftCase {
    const char* name;
    Left left;
};

void PrintTo(const LeftCase& value, std::ostream* out) { *out << value.name; }

class RunningInstanceLeftTest : public RunningInstanceTest, public ::testing::WithParamInterface<LeftCase> {
protected:
    // listening: takes connections and never answers, as a copy whose event loop hangs;
    // otherwise a socket file nobody listens on, as a copy that was killed leaves it.
    void leaveSocket(bool listening) {
        left_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketFile().string().copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(left_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        if (listening) {
            ASSERT_EQ(::listen(left_.get(), 8), 0);
        } else {
            left_.reset();
        }
    }

    // A start that waits on the hung copy while it holds the lock, killed there.
    void killAStartHoldingTheLock() {
        const auto start = this->start();
        ASSERT_TRUE(testpeers::waitUntil([&] { return lockHeld(); }, patience)) << start->logText();
        ASSERT_EQ(::kill(start->pid(), SIGKILL), 0);
        ASSERT_TRUE(testpeers::waitUntil([&] { return !start->isRunning(); }, patience));
    }

    // Another process holds the lock beside the socket: this one cannot take it.
    bool lockHeld() const {
        const testpeers::UniqueFd lock(::open((socketFile().string() + ".lock").c_str(), O_RDWR | O_CLOEXEC));
        return lock.valid() && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }

    testpeers::UniqueFd left_;
};

// Two starts at once: while one waits on what was left, the other waits for it, not beside it.
TEST_P(RunningInstanceLeftTest, OfTheStartsThatFollowOneRunsAndLaterStartsReachIt) {
    ASSERT_NO_FATAL_FAILURE(leaveSocket(GetParam().left != Left::socketOfEndedCopy));
    if (GetParam().left == Left::lockOfKilledStart) {
        ASSERT_NO_FATAL_FAILURE(killAStartHoldingTheLock());
    }

    const auto peers = startAtOnce(2);

    PeerProcess* const running = theOneRunning(peers);
    ASSERT_NE(running, nullptr);
    // The lock was free, or taken over from the killed start, never waited out.
    for (const auto& peer : peers) EXPECT_EQ(peer->logText().find("locked"), std::string::npos) << peer->logText();
    EXPECT_TRUE(RunningInstance::askToComeForward(socketPath()));
    EXPECT_TRUE(says(*running, "came forward", 2)) << running->logText();
}

INSTANTIATE_TEST_SUITE_P(Left, RunningInstanceLeftTest,
                         ::testing::Values(LeftCase{"SocketOfAnEndedCopy", Left::socketOfEndedCopy},
                                           LeftCase{"HungCopy", Left::hungCopy},
                                           LeftCase{"LockOfAKilledStart", Left::lockOfKilledStart}),
                         [](const ::testing::TestParamInfo<LeftCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
