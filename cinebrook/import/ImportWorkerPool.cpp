#include "ImportWorkerPool.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <sched.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace cinebrook {

namespace {

// What the workers and the calling thread share during one run.
struct RunProgress {
    explicit RunProgress(int count) : done(static_cast<std::size_t>(count), false) { finishOrder.reserve(static_cast<std::size_t>(count)); }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<bool> done;
    bool wakePosted = false;  // one queued wake-up at a time, however many jobs finish meanwhile
    int finishedJobs = 0;
    std::vector<int> finishOrder;
};

}  // namespace

ImportWorkerPool& ImportWorkerPool::shared() {
    static ImportWorkerPool pool;
    return pool;
}

ImportWorkerPool::ImportWorkerPool() { setThreadCount(availableCores()); }

int ImportWorkerPool::availableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return std::max(1, CPU_COUNT(&cores));
}

void ImportWorkerPool::setThreadCount(int count) {
    threadCount_ = std::max(0, count);
    pool_.setMaxThreadCount(std::max(1, threadCount_));
}

void ImportWorkerPool::runOnCallingThread(int count, const std::function<void(int)>& work,
                                          const std::function<void(int)>& deliver, const Progressed& progressed) {
    for (int index = 0; index < count; ++index) {
        work(index);
        if (progressed) progressed(index + 1, index);
        deliver(index);
    }
}

void ImportWorkerPool::runInOrder(int count, const std::function<void(int)>& work, const std::function<void(int)>& deliver,
                                  const Progressed& progressed) {
    if (count <= 0) return;
    // Without an event loop to wait in (or when asked) the run is the plain loop.
    if (threadCount_ == 0 || !QCoreApplication::instance()) {
        runOnCallingThread(count, work, deliver, progressed);
        return;
    }

    auto progress = std::make_shared<RunProgress>(count);
    QObject receiver;  // lives on the calling thread: the workers' wake-ups are handled there
    QEventLoop loop;
    int next = 0;
    int reportedFinished = 0;
    // A delivery or progress report that handles events (a window drawing itself, a question)
    // can run a wake-up of the workers from inside itself: that one must leave the delivering
    // to the loop already under way, or a file would be delivered twice.
    bool delivering = false;
    // The finished jobs not yet reported; called with the lock held.
    const auto takeNewlyFinished = [&] {
        std::vector<int> newlyFinished(progress->finishOrder.begin() + reportedFinished, progress->finishOrder.end());
        reportedFinished += static_cast<int>(newlyFinished.size());
        return newlyFinished;
    };
    int shownFinished = 0;
    const auto report = [&](const std::vector<int>& newlyFinished) {
        if (!progressed) return;
        for (const int index : newlyFinished) progressed(++shownFinished, index);
    };
    const auto reportProgress = [&] {
        std::vector<int> newlyFinished;
        {
            const std::lock_guard<std::mutex> held(progress->lock);
            newlyFinished = takeNewlyFinished();
        }
        report(newlyFinished);
    };
    const auto deliverReady = [&] {
        if (delivering) return;
        delivering = true;
        for (;;) {
            // The count is brought up to date before every delivery: a file that held the
            // order back releases a long run of deliveries, and the work finished meanwhile
            // must not wait for the whole run to be shown. Taken with the wake-up cleared, so
            // a job finishing after this point posts a wake-up of its own.
            std::vector<int> newlyFinished;
            bool nextIsDone = false;
            {
                const std::lock_guard<std::mutex> held(progress->lock);
                progress->wakePosted = false;
                newlyFinished = takeNewlyFinished();
                nextIsDone = next < count && progress->done[static_cast<std::size_t>(next)];
            }
            report(newlyFinished);
            // A report may have handled events, a wake-up among them: look again before
            // leaving, or that wake-up's work would wait for one that never comes.
            if (!nextIsDone && newlyFinished.empty()) break;
            if (!nextIsDone) continue;
            deliver(next);
            ++next;
        }
        delivering = false;
        if (next >= count) loop.quit();
    };

    for (int index = 0; index < count; ++index) {
        pool_.start([&, progress, index] {
            work(index);
            const std::lock_guard<std::mutex> held(progress->lock);
            progress->done[static_cast<std::size_t>(index)] = true;
            ++progress->finishedJobs;
            progress->finishOrder.push_back(index);
            // Posted under the lock: once the calling thread has seen the last job done, no
            // worker touches the receiver any more.
            if (!progress->wakePosted) {
                progress->wakePosted = true;
                QMetaObject::invokeMethod(&receiver, deliverReady, Qt::QueuedConnection);
            }
            progress->changed.notify_all();
        });
    }

    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop also ends when the application quits in the middle: the rest is delivered
    // without events, so no record of the run is lost.
    delivering = true;
    reportProgress();
    while (next < count) {
        {
            std::unique_lock<std::mutex> held(progress->lock);
            progress->changed.wait(held, [&] { return progress->done[static_cast<std::size_t>(next)]; });
        }
        reportProgress();
        deliver(next);
        ++next;
    }
    {
        std::unique_lock<std::mutex> held(progress->lock);
        progress->changed.wait(held, [&] { return progress->finishedJobs == count; });
    }
    // A wake-up posted after the last delivery must not reach a receiver that is gone.
    QCoreApplication::removePostedEvents(&receiver);
}

}  // namespace cinebrook
