/*
 * Checks the logging functions through a LogCapture: exact formatted texts, lines from other
 * threads, format characters inside arguments, nested captures, long lines, and which kinds of
 * line reach stderr.
 */
#include "Log.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Log, CaptureSeesFormattedLinesFromEveryThread) {
    platform::LogCapture capture;
    platform::logMessage("Server send us weird screensize: %d %d %d - trying workaround", 1024, 0, 4);
    std::thread other([] { platform::logMessage("from %s", "another thread"); });
    other.join();

    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"Server send us weird screensize: 1024 0 4 - trying workaround",
                                        "from another thread"}));
}

TEST(Log, OutsideTextTravelsAsAnArgumentUnchanged) {
    platform::LogCapture capture;
    // Conversion characters inside an argument must reach the line literally, since only the
    // pattern is formatted.
    const std::string hostile = "%s%n%x %d";
    platform::logMessage("%s", hostile.c_str());
    EXPECT_TRUE(capture.contains(hostile));
}

TEST(Log, NestedCapturesSeeOnlyTheirOwnLifetime) {
    platform::LogCapture outer;
    platform::logMessage("before");
    {
        platform::LogCapture inner;
        platform::logMessage("during");
        EXPECT_EQ(inner.lines(), std::vector<std::string>{"during"});
    }
    platform::logMessage("after");
    EXPECT_EQ(outer.lines(), (std::vector<std::string>{"before", "during", "after"}));
    EXPECT_TRUE(outer.containsText("dur"));
    // contains matches whole lines only, while containsText finds a part of one.
    EXPECT_FALSE(outer.contains("dur"));
}

TEST(Log, LongLinesAreNotCut) {
    platform::LogCapture capture;
    // 10000 characters show that the two-pass formatting puts no fixed limit on a line's length.
    const std::string longText(10000, 'x');
    platform::logMessage("<%s>", longText.c_str());
    EXPECT_TRUE(capture.contains("<" + longText + ">"));
}

// Both kinds reach the system log and the captures; only a message reaches the terminal.
TEST(Log, StandardErrorGetsMessagesButNotSystemLogOnlyLines) {
    platform::LogCapture capture;
    // The captured stderr holds only what is written to stderr while capturing runs, so the
    // system-log-only line must be absent from it yet present in the capture.
    testing::internal::CaptureStderr();
    platform::logToSystemLog("recorded build %d", 7);
    platform::logMessage("cannot reach %s", "the daemon");
    const std::string terminal = testing::internal::GetCapturedStderr();

    EXPECT_EQ(terminal, "cannot reach the daemon\n");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"recorded build 7", "cannot reach the daemon"}));
}

}  // namespace
