#include "DesktopSession.h"
#include "ProcessListLock.h"
#include "TestHome.h"

#include "CommandResult.h"
#include "PeerProcess.h"
#include "ProgramSearch.h"
#include "ScratchFolder.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

// Where the build put the defaults command (defined in a source the build makes).
extern const char* const defaultsToolPath;
// Where the build put the Prefloom program (defined in a source the build makes).
extern const char* const prefloomProgramPath;
// Where the build put the runtime library Prefloom loads (defined in a source the build makes).
extern const char* const forgekitrtLibraryPath;
// The suite's own library folder below an install prefix (defined in a source the build makes).
extern const char* const privateLibraryFolder;

namespace prefloom::testing {
namespace {

namespace fs = std::filesystem;
using platform::testpeers::CommandResult;
using platform::testpeers::PeerProcess;
using platform::testpeers::runCommand;
using namespace std::chrono_literals;

const fs::path builtProgram = prefloomProgramPath;

// Copies the program and the defaults command into <folder>/bin and its library into the suite's
// own library folder below <folder>, as the program is installed; without its resource folder.
fs::path copyOfDelivery(const fs::path& folder) {
    const fs::path bin = folder / "bin";
    const fs::path lib = folder / privateLibraryFolder;
    fs::create_directories(bin);
    fs::create_directories(lib);
    for (const char* file : {prefloomProgramPath, defaultsToolPath}) fs::copy_file(file, bin / fs::path(file).filename());
    fs::copy_file(forgekitrtLibraryPath, lib / fs::path(forgekitrtLibraryPath).filename());
    return bin / "prefloom";
}

// Polls until the check holds; false when the time is up.
template <typename Check>
bool eventually(Check check, std::chrono::milliseconds timeout = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string windowNamed(const std::string& title) {
    const CommandResult found = runCommand({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return found.exitStatus == 0 ? found.output.substr(0, found.output.find('\n')) : std::string();
}

std::string focusedWindow() {
    const CommandResult focus = runCommand({"xdotool", "getwindowfocus"});
    return focus.output.substr(0, focus.output.find('\n'));
}

// The delivered program, started under the test's own X display and home.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!platform::testpeers::findProgram(tool)) GTEST_SKIP() << tool << " is not installed";
        desktop_ = std::make_unique<DesktopSession>();
    }

    void startProgram(const fs::path& program) {
        program_ = std::make_unique<PeerProcess>(PeerProcess::Options{
            .arguments = {program.string()},
            // The window titles the test looks for are the English ones.
            .extraEnvironment = {"LANGUAGE=en", "LC_ALL=C.UTF-8"},
            .logFile = desktop_->scratch() / "prefloom.log"});
    }

    // Ctrl+W to the window that has the keyboard focus, once `window` has it.
    void closeWithCtrlW(const std::string& window) {
        ASSERT_TRUE(eventually([&] { return focusedWindow() == window; })) << "focus: " << focusedWindow();
        runCommand({"xdotool", "key", "ctrl+w"});
    }

    TestHome home_;
    std::unique_ptr<DesktopSession> desktop_;
    std::unique_ptr<PeerProcess> program_;
};

TEST_F(ProgramTest, CtrlWClosesTheAboutBoxFirstThenEndsTheProgram) {
    ProcessListLock noBrowser(ProcessListLock::Mode::Shared);
    startProgram(builtProgram);
    std::string about;
    ASSERT_TRUE(eventually([&] { return !(about = windowNamed("About")).empty(); })) << program_->logText();
    const std::string main = windowNamed("Prefloom");
    ASSERT_FALSE(main.empty());

    closeWithCtrlW(about);
    EXPECT_TRUE(eventually([&] { return windowNamed("About").empty(); }));
    EXPECT_TRUE(program_->isRunning());

    closeWithCtrlW(main);
    ASSERT_TRUE(eventually([&] { return !program_->isRunning(); })) << program_->logText();
    ASSERT_TRUE(program_->waitStatus());
    EXPECT_TRUE(WIFEXITED(*program_->waitStatus()));
    EXPECT_EQ(WEXITSTATUS(*program_->waitStatus()), 0);
}

TEST_F(ProgramTest, OpensWithoutItsResourcesFolder) {
    platform::testpeers::ScratchFolder delivery;
    startProgram(copyOfDelivery(delivery.path()));
    EXPECT_TRUE(eventually([] { return !windowNamed("About").empty() && !windowNamed("Prefloom").empty(); }))
        << program_->logText();
    EXPECT_TRUE(program_->isRunning());
}

TEST(ProgramLayoutTest, TheProgramLoadsItsLibraryFromTheSuitesFolderInTheLibFolderBesideItsOwn) {
    const CommandResult dynamic = runCommand({"readelf", "-d", builtProgram.string()});
    ASSERT_EQ(dynamic.exitStatus, 0) << dynamic.output;
    EXPECT_NE(dynamic.output.find("(RUNPATH)            Library runpath: [$ORIGIN/../lib/teleskiff-suite]"),
              std::string::npos)
        << dynamic.output;
    EXPECT_EQ(dynamic.output.find("(RPATH)"), std::string::npos);
    EXPECT_NE(dynamic.output.find("Shared library: [libforgekitrt.so]"), std::string::npos);

    platform::testpeers::ScratchFolder delivery;
    const fs::path copy = copyOfDelivery(delivery.path());
    const CommandResult resolved = runCommand({"ldd", copy.string()});
    EXPECT_NE(resolved.output.find("libforgekitrt.so => " +
                                   (copy.parent_path() / "../lib/teleskiff-suite/libforgekitrt.so").string()),
              std::string::npos)
        << resolved.output;
}

}  // namespace
}  // namespace prefloom::testing
