#include "ScratchFolder.h"
#include "XvfbServer.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string_view>

// For tests that need a real X display: OpenGL under Mesa, XTest input, the cursor as the X
// server sees it. Each test binary gets its own Xvfb (found with -displayfd, so parallel binaries
// never share one), and the QApplication talks to it through xcb. The server outlives the
// application and stops with the binary.
namespace {

// CTest's discovery only lists the tests: no display needed for that.
bool onlyListsTests(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        if (std::string_view(argv[index]) == "--gtest_list_tests") return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (onlyListsTests(argc, argv)) {
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    platform::testpeers::ScratchFolder logs;
    std::unique_ptr<platform::testpeers::XvfbServer> xvfb;
    try {
        xvfb = std::make_unique<platform::testpeers::XvfbServer>(
            logs.path() / "xvfb.log", std::vector<std::string>{"-screen", "0", "1920x1080x24"});
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << '\n';
        return 1;
    }
    ::setenv("DISPLAY", xvfb->displayName().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int exitCode = 0;
    {
        QApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        exitCode = RUN_ALL_TESTS();
    }
    return exitCode;
}
