/*
 * Runs the built program end to end on a private Xvfb display. Each test gets a scratch folder
 * that holds the home, data, config and runtime folders, and the test starts the program with
 * those folders in its environment. xdotool finds the window and sends it input. The one test
 * clicks into the window, saves with Ctrl+S and quits with Ctrl+Q. It then checks the exit status
 * and that the XML store exists, and checks that the store is well formed when xmllint is
 * installed.
 */
#include "CommandResult.h"
#include "PeerProcess.h"
#include "ProgramSearch.h"
#include "ScratchFolder.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace cinebrook::testing {
namespace {

using namespace platform::testpeers;
using namespace std::chrono_literals;

class CinebrookProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing tool skips the test instead of failing it; GTEST_SKIP in SetUp also keeps the
        // test body from running.
        for (const char* program : {"Xvfb", "xdotool"})
            if (!findProgram(program)) GTEST_SKIP() << program << " is not installed";
        xvfb_ = std::make_unique<XvfbServer>(scratch_.path() / "xvfb.log", std::vector<std::string>{"-screen", "0", "1024x768x24"});
        std::filesystem::create_directories(home());
        // The XDG base-directory rules want the runtime folder to have mode 0700, which is set
        // right after the folder is made.
        std::filesystem::create_directories(scratch_.path() / "runtime");
        ::chmod((scratch_.path() / "runtime").c_str(), 0700);
    }

    std::filesystem::path home() const { return scratch_.path() / "home"; }
    // The store path that the program is expected to use, given the XDG_DATA_HOME set below.
    std::filesystem::path storeFile() const { return scratch_.path() / "data" / "Cinebrook" / "Cinebrook.xml"; }

    std::unique_ptr<PeerProcess> startProgram() {
        const std::string base = scratch_.path().string();
        // Each XDG variable points into the scratch folder, so the program's store and settings
        // land there; QT_QPA_PLATFORM=xcb makes Qt draw on the Xvfb display named in DISPLAY.
        return std::make_unique<PeerProcess>(PeerProcess::Options{
            {CINEBROOK_PROGRAM},
            {"HOME=" + home().string(), "XDG_DATA_HOME=" + base + "/data", "XDG_CONFIG_HOME=" + base + "/config",
             "XDG_RUNTIME_DIR=" + base + "/runtime", "DISPLAY=" + xvfb_->displayName(), "QT_QPA_PLATFORM=xcb"},
            {},
            scratch_.path() / "cinebrook.log"});
    }

    // A command that does not finish counts as failed, with what the program logged.
    CommandResult xdotool(std::vector<std::string> arguments, PeerProcess& program) {
        // Running xdotool through env gives it the test's display, whatever DISPLAY this process
        // has.
        arguments.insert(arguments.begin(), {"env", "DISPLAY=" + xvfb_->displayName(), "xdotool"});
        try {
            return runCommand(arguments, 20s);
        } catch (const std::runtime_error& error) {
            return {-1, std::string(error.what()) + "\nprogram log:\n" + program.logText()};
        }
    }

    std::string waitForWindow(const std::string& title, PeerProcess& program);

    ScratchFolder scratch_;
    std::unique_ptr<XvfbServer> xvfb_;
};

// The id of the program's shown window with that title; "" when the program ends or none
// shows within 20 s.
std::string CinebrookProgramTest::waitForWindow(const std::string& title, PeerProcess& program) {
    for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
        // Returns at once when the program has already ended, so a crash is reported without
        // waiting out the 20 s.
        if (!program.isRunning()) return {};
        CommandResult found = xdotool({"search", "--onlyvisible", "--name", title}, program);
        // xdotool search prints one window id per line and exits with a non-zero status when
        // nothing matches; only the first id is kept.
        if (found.exitStatus == 0) return found.output.substr(0, found.output.find('\n'));
        std::this_thread::sleep_for(100ms);
    }
    return {};
}

bool exitsWithin(PeerProcess& program, std::chrono::milliseconds limit) {
    // Polls every 50 ms. The check after the loop also catches an exit that lands just as the
    // deadline passes.
    for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        if (!program.isRunning()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return !program.isRunning();
}

TEST_F(CinebrookProgramTest, OpensItsWindowThenSavesAndQuitsFromTheKeyboard) {
    auto program = startProgram();
    // The title is a regular expression anchored at both ends, so only a window titled exactly
    // "Cinebrook" matches.
    const std::string window = waitForWindow("^Cinebrook$", *program);
    ASSERT_FALSE(window.empty()) << "no window; the program logged:\n" << program->logText();
    EXPECT_TRUE(std::filesystem::is_regular_file(storeFile())) << "the store is made at start";

    // Without a window manager keyboard focus follows the pointer.
    for (const std::vector<std::string>& step : {std::vector<std::string>{"mousemove", "--window", window, "200", "200", "click", "1"},
                                                 std::vector<std::string>{"key", "ctrl+s"}, std::vector<std::string>{"key", "ctrl+q"}}) {
        CommandResult done = xdotool(step, *program);
        // ASSERT ends the test at the first failed step, because the later keys could go to a
        // window that has no focus.
        ASSERT_EQ(done.exitStatus, 0) << done.output;
    }

    ASSERT_TRUE(exitsWithin(*program, 10s)) << program->logText();
    ASSERT_TRUE(program->waitStatus().has_value());
    // WIFEXITED rules out a death by signal, and status 0 requires a clean exit from the quit
    // sequence.
    EXPECT_TRUE(WIFEXITED(*program->waitStatus()) && WEXITSTATUS(*program->waitStatus()) == 0) << program->logText();
    EXPECT_TRUE(std::filesystem::is_regular_file(storeFile()));
    // The XML check is optional; without xmllint the test only checks that the file exists.
    if (auto xmllint = findProgram("xmllint")) {
        CommandResult lint = runCommand({xmllint->string(), "--noout", storeFile().string()});
        EXPECT_EQ(lint.exitStatus, 0) << lint.output;
    }
}

}  // namespace
}  // namespace cinebrook::testing
