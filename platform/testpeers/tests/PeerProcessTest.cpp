/*
 * Tests PeerProcess, which runs a program as a child in its own process group. The child gets
 * extra environment, an optional working directory, stdin on /dev/null, stdout and stderr in one
 * log file, and an optional report pipe at a chosen descriptor number. Tests cover start failures
 * throwing, the child's exact descriptor set, reading a reported number before a deadline, stop
 * escalating from SIGTERM to SIGKILL, a default SIGTERM disposition in the child, and the
 * destructor stopping the program.
 */
#include "PeerProcess.h"

#include "Readiness.h"
#include "ProcessChecks.h"
#include "ScratchFolder.h"
#include "UniqueFd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>

namespace platform::testpeers {
namespace {

using namespace std::chrono_literals;

// Polls isRunning every 10 ms. Returns false only if the timeout passes first.
bool waitUntilExited(PeerProcess& peer, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (peer.isRunning()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Lists the descriptor numbers open in pid from the entries of /proc/PID/fd, each named by its
// number.
std::set<int> openDescriptors(pid_t pid) {
    std::set<int> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        descriptors.insert(std::stoi(entry.path().filename().string()));
    }
    return descriptors;
}

// The program's loader briefly opens its libraries right after exec, so look until the set
// matches; a leaked descriptor would stay open and the last set seen shows it.
std::set<int> settledDescriptors(pid_t pid, const std::set<int>& expected) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    auto seen = openDescriptors(pid);
    // Stops as soon as the sets match, or after 30 s. A leaked descriptor keeps them unequal for
    // the whole wait, so such a failure takes 30 s.
    while (seen != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        seen = openDescriptors(pid);
    }
    return seen;
}

std::string descriptorTarget(pid_t pid, int fd) {
    // Gives what the descriptor refers to, such as a file path, /dev/null or "pipe:[inode]".
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)).string();
}

class PeerProcessTest : public ::testing::Test {
protected:
    // A reportFdNumber of -1 gives the child no report pipe.
    PeerProcess::Options shell(const std::string& script, int reportFdNumber = -1) const {
        return {.arguments = {"sh", "-c", script}, .logFile = log, .reportFdNumber = reportFdNumber};
    }

    ScratchFolder scratch;
    // Declared after scratch, so it is built from the folder's existing path.
    std::filesystem::path log = scratch.path() / "peer.log";
};

TEST_F(PeerProcessTest, RunsWithExtraEnvironmentInWorkingDirectoryAndLogsBothStreams) {
    const auto folder = scratch.path() / "work";
    std::filesystem::create_directory(folder);
    PeerProcess peer({.arguments = {"sh", "-c", "echo \"v=$PEER_VALUE h=$HOME\"; pwd; echo err >&2"},
                      .extraEnvironment = {"PEER_VALUE=abc", "HOME=/peer-home"},
                      .workingDirectory = folder,
                      .logFile = log});

    ASSERT_TRUE(waitUntilExited(peer, 10s)) << peer.logText();
    // The extra variables reach the child, with HOME=/peer-home replacing the inherited HOME. The
    // child starts in the working directory, and stdout and stderr reach the log in order.
    EXPECT_EQ(peer.logText(), "v=abc h=/peer-home\n" + folder.string() + "\nerr\n");
    ASSERT_TRUE(peer.waitStatus());
    EXPECT_TRUE(WIFEXITED(*peer.waitStatus()) && WEXITSTATUS(*peer.waitStatus()) == 0);
}

TEST_F(PeerProcessTest, FailureToStartThrows) {
    const struct {
        const char* what;
        PeerProcess::Options options;
    } cases[] = {
        {"program not on PATH", {.arguments = {"no-such-peer-program"}, .logFile = log}},
        {"program path missing", {.arguments = {"/nonexistent/peer"}, .logFile = log}},
        {"working directory missing",
         {.arguments = {"true"}, .workingDirectory = scratch.path() / "missing", .logFile = log}},
        {"log folder missing", {.arguments = {"true"}, .logFile = scratch.path() / "missing" / "peer.log"}},
        {"report descriptor number clashes with stderr", {.arguments = {"true"}, .logFile = log, .reportFdNumber = 2}},
    };
    // Each case must throw from the constructor. A report number of 2 would clash with stderr,
    // which goes to the log.
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.what);
        EXPECT_ANY_THROW(PeerProcess{failing.options});
    }
}

TEST_F(PeerProcessTest, ChildGetsOnlyItsStandardStreamsAndReportDescriptorInItsOwnGroup) {
    // Descriptors the test process holds without close-on-exec, below and between the
    // report numbers tried.
    const UniqueFd leakedLow(::fcntl(STDERR_FILENO, F_DUPFD, 3));
    const UniqueFd leakedMiddle(::fcntl(STDERR_FILENO, F_DUPFD, 5));
    ASSERT_TRUE(leakedLow.valid() && leakedMiddle.valid());

    // -1 uses no report pipe. 3 may equal a leaked descriptor's number in this process. 8 lies
    // above both.
    for (const int reportFdNumber : {-1, 3, 8}) {
        SCOPED_TRACE("report fd " + std::to_string(reportFdNumber));
        PeerProcess peer({.arguments = {"sleep", "30"}, .logFile = log, .reportFdNumber = reportFdNumber});

        std::set<int> expected{0, 1, 2};
        if (reportFdNumber >= 0) {
            expected.insert(reportFdNumber);
            // Whatever this process held at that number, the child must see a pipe there.
            EXPECT_EQ(descriptorTarget(peer.pid(), reportFdNumber).rfind("pipe:", 0), 0u);
        }
        EXPECT_EQ(settledDescriptors(peer.pid(), expected), expected);
        EXPECT_EQ(descriptorTarget(peer.pid(), 0), "/dev/null");
        EXPECT_EQ(descriptorTarget(peer.pid(), 1), log.string());
        EXPECT_EQ(descriptorTarget(peer.pid(), 2), log.string());
        // A process group id equal to the pid means the child leads its own group.
        EXPECT_EQ(::getpgid(peer.pid()), peer.pid());
    }
}

TEST_F(PeerProcessTest, ReadsTheNumberReportedOnItsDescriptor) {
    // The report arrives on descriptor 5. A bare number is read with or without a newline.
    // Trailing junk such as "12x", or exiting without writing, gives nothing.
    const struct {
        const char* script;
        std::optional<int> expected;
    } cases[] = {
        {"echo 42 >&5; exec sleep 30", 42},
        {"printf 7 >&5", 7},               // closed without a newline
        {"echo 12x >&5; exec sleep 30", std::nullopt},
        {"exit 0", std::nullopt},          // died without reporting
    };
    for (const auto& reporting : cases) {
        SCOPED_TRACE(reporting.script);
        PeerProcess peer(shell(reporting.script, 5));
        EXPECT_EQ(peer.readReportedNumber(10s), reporting.expected);
    }
}

TEST_F(PeerProcessTest, ReadingTheReportGivesUpAtTheDeadline) {
    PeerProcess peer(shell("exec sleep 30", 5));

    const auto started = std::chrono::steady_clock::now();
    // The child never writes, so the read returns empty at about the 300 ms deadline and leaves
    // the child running.
    EXPECT_EQ(peer.readReportedNumber(300ms), std::nullopt);
    const auto waited = std::chrono::steady_clock::now() - started;

    EXPECT_GE(waited, 290ms);
    EXPECT_LT(waited, 5s);
    EXPECT_TRUE(peer.isRunning());
}

TEST_F(PeerProcessTest, StopTerminatesAndReaps) {
    PeerProcess peer({.arguments = {"sleep", "30"}, .logFile = log});
    ASSERT_TRUE(peer.isRunning());

    // sleep keeps the default SIGTERM action, so the status shows death by SIGTERM.
    peer.stop();

    EXPECT_FALSE(peer.isRunning());
    ASSERT_TRUE(peer.waitStatus());
    EXPECT_TRUE(WIFSIGNALED(*peer.waitStatus()) && WTERMSIG(*peer.waitStatus()) == SIGTERM);
    expectGoneAndReaped(peer.pid());
}

TEST_F(PeerProcessTest, StopKillsAProgramThatIgnoresTerminate) {
    // The trap's "ignore" survives exec, so sleep itself ignores SIGTERM.
    PeerProcess peer(shell("trap '' TERM; echo ignoring; exec sleep 30"));
    // Waits until the trap is set, so SIGTERM cannot arrive while the shell would still die of it.
    ASSERT_TRUE(waitForFileText(log, "ignoring", 10s)) << peer.logText();

    const auto started = std::chrono::steady_clock::now();
    // SIGTERM is ignored, so stop waits the full 500 ms before sending SIGKILL, hence the wait of
    // at least 490 ms below.
    peer.stop(500ms);
    const auto waited = std::chrono::steady_clock::now() - started;

    ASSERT_TRUE(peer.waitStatus());
    EXPECT_TRUE(WIFSIGNALED(*peer.waitStatus()) && WTERMSIG(*peer.waitStatus()) == SIGKILL);
    EXPECT_GE(waited, 490ms);
    EXPECT_LT(waited, 5s);
    expectGoneAndReaped(peer.pid());
}

TEST_F(PeerProcessTest, ProgramStartsWithDefaultTerminateEvenWhenTheTestIgnoresIt) {
    // The test process ignores SIGTERM. An ignored disposition survives fork and exec, so the
    // child still dying by SIGTERM shows PeerProcess resets it.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous{};
    ASSERT_EQ(::sigaction(SIGTERM, &ignore, &previous), 0);
    // The status is copied out so the old disposition is restored before any assertion can end the
    // test.
    std::optional<int> status;
    {
        PeerProcess peer({.arguments = {"sleep", "30"}, .logFile = log});
        peer.stop(5s);
        status = peer.waitStatus();
    }
    ::sigaction(SIGTERM, &previous, nullptr);

    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
}

TEST_F(PeerProcessTest, DestructorStopsTheProgram) {
    pid_t pid = -1;
    {
        PeerProcess peer({.arguments = {"sleep", "30"}, .logFile = log});
        pid = peer.pid();
        // kill with signal 0 only checks that the process exists.
        ASSERT_EQ(::kill(pid, 0), 0);
    }
    expectGoneAndReaped(pid);
}

}  // namespace
}  // namespace platform::testpeers
