#include "ImportWorkerPool.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <vector>

namespace cinebrook {
namespace {

// A delivery may handle events (a progress window drawing itself, a question asked): the
// pool's own wake-ups, posted meanwhile by the workers, must not deliver a file again or out
// of order from inside it.
TEST(ImportWorkerPoolTest, EachIndexIsDeliveredOnceInOrderWhenDeliveriesHandleEvents) {
    ImportWorkerPool pool;
    pool.setThreadCount(4);
    constexpr int count = 400;
    std::vector<int> delivered;
    std::vector<int> progressCounts;
    pool.runInOrder(
        count, [](int) {},
        [&](int index) {
            delivered.push_back(index);
            QCoreApplication::processEvents();
        },
        [&](int finishedCount, int) {
            progressCounts.push_back(finishedCount);
            QCoreApplication::processEvents();
        });

    std::vector<int> indexes(count);
    std::iota(indexes.begin(), indexes.end(), 0);
    EXPECT_EQ(delivered, indexes);
    std::vector<int> counts(count);
    std::iota(counts.begin(), counts.end(), 1);
    EXPECT_EQ(progressCounts, counts);
}

// A slow first file holds the order back, then releases a long run of deliveries at once; the
// files finished while that run goes on must be counted before it ends, not after it.
TEST(ImportWorkerPoolTest, TheCountKeepsUpWithTheWorkDuringALongRunOfDeliveries) {
    ImportWorkerPool pool;
    pool.setThreadCount(4);
    constexpr int heldBack = 8;  // the first job and those finished before it
    constexpr int count = 16;    // the rest start once the run of deliveries is under way
    std::mutex lock;
    std::condition_variable changed;
    int finished = 0;
    bool runStarted = false;
    const auto waitUntil = [&](const auto& condition) {
        std::unique_lock<std::mutex> held(lock);
        changed.wait_for(held, std::chrono::minutes(2), condition);
    };
    int shownCount = 0;
    int shownAtLastDelivery = 0;
    pool.runInOrder(
        count,
        [&](int index) {
            if (index == 0) waitUntil([&] { return finished == heldBack - 1; });
            if (index >= heldBack) waitUntil([&] { return runStarted; });
            {
                const std::lock_guard<std::mutex> held(lock);
                ++finished;
            }
            changed.notify_all();
        },
        [&](int index) {
            if (index == 1) {
                {
                    const std::lock_guard<std::mutex> held(lock);
                    runStarted = true;
                }
                changed.notify_all();
                waitUntil([&] { return finished == count; });
            }
            // The pool takes a job as done and as counted in one step, so the last delivery
            // comes after every count.
            if (index == count - 1) shownAtLastDelivery = shownCount;
        },
        [&](int finishedCount, int) { shownCount = finishedCount; });

    EXPECT_EQ(shownAtLastDelivery, count);
}

}  // namespace
}  // namespace cinebrook
