/*
 * Tests the readiness waits for a port, for file text and for a non-empty file. Each wait is tried
 * on a condition already true, and on one made true 150 ms later by Later on another thread. It is
 * also tried on one that never becomes true, where the wait must end near its deadline.
 */
#include "Readiness.h"

#include "LoopbackListener.h"
#include "LoopbackPorts.h"
#include "LoopbackSocket.h"
#include "ScratchFolder.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace platform::testpeers {
namespace {

using namespace std::chrono_literals;

// Runs `action` on another thread a little later, standing in for a peer that becomes ready
// while the test waits.
class Later {
public:
    // The destructor joins, so anything the action captures by reference must be declared before
    // the Later, as in these tests.
    explicit Later(std::function<void()> action)
        : thread_([action = std::move(action)] {
              std::this_thread::sleep_for(150ms);
              action();
          }) {}
    ~Later() { thread_.join(); }

private:
    std::thread thread_;
};

TEST(ReadinessTest, PortAlreadyListening) {
    LoopbackListener listener;

    EXPECT_TRUE(waitForPort(listener.port(), 5s));
}

TEST(ReadinessTest, PortThatStartsListeningWhileWaiting) {
    const auto port = freeLoopbackPort();
    // Declared before the Later, so it outlives the thread that assigns it.
    UniqueFd lateListener;
    Later opens([&] {
        lateListener = bindLoopbackSocket(port);
        ::listen(lateListener.get(), 4);
    });

    EXPECT_TRUE(waitForPort(port, 10s));
}

TEST(ReadinessTest, PortNobodyListensOnGivesUpAtTheDeadline) {
    // The port was free when chosen and nothing here binds it, so every probe fails until the
    // deadline.
    const auto port = freeLoopbackPort();

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(waitForPort(port, 300ms));
    const auto waited = std::chrono::steady_clock::now() - started;

    EXPECT_GE(waited, 290ms);
    EXPECT_LT(waited, 5s);
}

TEST(ReadinessTest, FilesAndTheirText) {
    const struct {
        const char* what;
        std::optional<std::string> atStart;  // nothing: no file yet
        std::optional<std::string> appendedLater;
        std::optional<std::string> awaitedText;  // nothing: wait for any content
        bool expected;
    } cases[] = {
        {"missing file stays missing", std::nullopt, std::nullopt, std::nullopt, false},
        {"empty file stays empty", "", std::nullopt, std::nullopt, false},
        {"display number written later", std::nullopt, "3\n", std::nullopt, true},
        {"ready line appended later", "starting\n", "Server startup complete\n", "startup complete", true},
        {"only other lines", "starting\n", "still starting\n", "startup complete", false},
        {"text already there", "Server startup complete\n", std::nullopt, "startup complete", true},
    };
    for (const auto& fileCase : cases) {
        SCOPED_TRACE(fileCase.what);
        ScratchFolder scratch;
        const auto file = scratch.path() / "peer.log";
        if (fileCase.atStart) {
            std::ofstream(file) << *fileCase.atStart;
        }
        // Declared after scratch, so its thread is joined before the folder is removed at the end
        // of the iteration.
        Later appends([&] {
            if (fileCase.appendedLater) {
                std::ofstream(file, std::ios::app) << *fileCase.appendedLater;
            }
        });
        // Cases that succeed get ample time; cases that must fail wait past the append.
        const auto timeout = fileCase.expected ? std::chrono::milliseconds(10s) : std::chrono::milliseconds(600ms);

        // The awaited text need only occur within the file, as "startup complete" does in "Server
        // startup complete".
        const bool ready = fileCase.awaitedText ? waitForFileText(file, *fileCase.awaitedText, timeout)
                                                : waitForNonEmptyFile(file, timeout);
        EXPECT_EQ(ready, fileCase.expected);
    }
}

}  // namespace
}  // namespace platform::testpeers
