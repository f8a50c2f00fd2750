/*
 * Checks runOnMain from the main thread and from a worker: inline runs, blocking and queued
 * delivery, order of queued work, and nested blocking requests.
 */
#include "MainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Upper bound on each event loop, so a lost delivery ends a test instead of hanging it.
constexpr int deadlineMilliseconds = 10000;

class RunOnMainFromTheMainThread : public ::testing::TestWithParam<bool> {};

TEST_P(RunOnMainFromTheMainThread, RunsTheWorkBeforeReturning) {
    ASSERT_TRUE(isMainThread());
    bool ran = false;
    runOnMain([&] { ran = true; }, GetParam());
    EXPECT_TRUE(ran);
}

// Runs the main-thread case once with wait false and once with wait true.
INSTANTIATE_TEST_SUITE_P(WaitingOrNot, RunOnMainFromTheMainThread, ::testing::Bool());

TEST(RunOnMainFromAWorker, WithWaitReturnsOnlyAfterTheWorkRanOnTheMainThread) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> ranOnMainThread{false};
    std::atomic<bool> ranBeforeReturn{false};
    // Starts true so the check fails if the worker never stores its result.
    std::atomic<bool> workerSawMainThread{true};
    QEventLoop loop;
    QTimer::singleShot(deadlineMilliseconds, &loop, &QEventLoop::quit);

    std::thread worker([&] {
        workerSawMainThread = isMainThread();
        runOnMain([&] { ranOnMainThread = std::this_thread::get_id() == mainThread; }, true);
        // Read only after the blocking call returns, so true proves the work finished first.
        ranBeforeReturn = ranOnMainThread.load();
        // Queued last, so the loop quits only after the blocking call has returned.
        runOnMain([&] { loop.quit(); }, false);
    });
    loop.exec();
    worker.join();

    EXPECT_FALSE(workerSawMainThread);
    EXPECT_TRUE(ranOnMainThread);
    EXPECT_TRUE(ranBeforeReturn);
}

TEST(RunOnMainFromAWorker, WithoutWaitQueuesTheWorkInOrderForTheMainLoop) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> order;
    std::atomic<int> offMainThreadRuns{0};

    // The main thread runs no events while the worker asks, so nothing can run before the join.
    std::thread worker([&] {
        for (int step = 1; step <= 3; ++step) {
            runOnMain(
                [&, step] {
                    if (std::this_thread::get_id() != mainThread) ++offMainThreadRuns;
                    order.push_back(step);
                },
                false);
        }
    });
    worker.join();
    EXPECT_TRUE(order.empty());

    // Runs the three queued calls here on the main thread, in the order they were posted.
    QCoreApplication::processEvents();

    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(offMainThreadRuns, 0);
}

TEST(RunOnMainFromAWorker, WorkThatAsksAgainFromTheMainThreadDoesNotDeadlock) {
    std::atomic<bool> innerRan{false};
    QEventLoop loop;
    QTimer::singleShot(deadlineMilliseconds, &loop, &QEventLoop::quit);

    std::thread worker([&] {
        // The outer work runs on the main thread, so the inner blocking call runs inline instead
        // of waiting on its own loop.
        runOnMain([&] { runOnMain([&] { innerRan = true; }, true); }, true);
        runOnMain([&] { loop.quit(); }, false);
    });
    loop.exec();
    worker.join();

    EXPECT_TRUE(innerRan);
}

}  // namespace
}  // namespace platform
