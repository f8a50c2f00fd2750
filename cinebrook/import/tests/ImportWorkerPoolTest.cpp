#include "ImportWorkerPool.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace cinebrook
