#include "QuitSignalHandler.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace cinebrook::testing {
namespace {

// Each case runs in a child process of its own (a signal handler is process-wide): it makes
// the application, the handler with a quit sequence built from the case, raises the first
// signal and runs the event loop. The child ends with the number of times the sequence ran,
// unless a signal ended it at once.
struct SignalCase {
    const char* name;
    int signalNumber;
    // What the quit sequence does on its nth run (from 1): raise another signal, answer.
    std::function<bool(int run, int signalNumber)> quitSequence;
    int expectedExitStatus;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

[[noreturn]] void runChild(const SignalCase& c) {
    ::alarm(60);  // a child that hangs fails the case instead of the run
    int argc = 1;
    char name[] = "quit-signal-child";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    int runs = 0;
    QuitSignalHandler handler([&] {
        ++runs;
        const bool quitting = c.quitSequence(runs, c.signalNumber);
        if (quitting) QCoreApplication::quit();
        return quitting;
    });
    ::raise(c.signalNumber);
    QCoreApplication::exec();
    ::_exit(runs);
}

class QuitSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(QuitSignalTest, RunsTheQuitSequenceAndASecondSignalEndsAtOnce) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) runChild(GetParam());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), GetParam().expectedExitStatus);
}

bool quitAtOnce(int, int) { return true; }
// A second signal arrives while the sequence asks its question.
bool signalAgainDuringTheSequence(int, int signalNumber) {
    ::raise(signalNumber);
    return true;
}
// The user cancels the first quit; the next signal runs the sequence again.
bool cancelFirstThenQuit(int run, int signalNumber) {
    if (run == 1) {
        QTimer::singleShot(0, [signalNumber] { ::raise(signalNumber); });  // after this run answered
        return false;
    }
    return true;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, QuitSignalTest,
    ::testing::Values(SignalCase{"TermQuits", SIGTERM, quitAtOnce, 1},
                      SignalCase{"InterruptQuits", SIGINT, quitAtOnce, 1},
                      SignalCase{"HangUpQuits", SIGHUP, quitAtOnce, 1},
                      SignalCase{"SecondTermEndsAtOnce", SIGTERM, signalAgainDuringTheSequence, 128 + SIGTERM},
                      SignalCase{"SecondInterruptEndsAtOnce", SIGINT, signalAgainDuringTheSequence, 128 + SIGINT},
                      SignalCase{"SecondHangUpEndsAtOnce", SIGHUP, signalAgainDuringTheSequence, 128 + SIGHUP},
                      SignalCase{"CancelledQuitRunsAgainOnTheNextSignal", SIGTERM, cancelFirstThenQuit, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cinebrook::testing
