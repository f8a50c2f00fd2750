#include "ProcessXvfb.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <csignal>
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
    const auto xvfb = platform::testpeers::ProcessXvfb::startOrReport();
    if (!xvfb) return 1;
    int exitCode = 0;
    {
        QApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        exitCode = RUN_ALL_TESTS();
    }
    return exitCode;
}
