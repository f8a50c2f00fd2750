/*
 * Hands work from other threads to the test's main thread: runAndWait queues a shared Job and
 * sleeps on finished_ until drain, run on the main thread, has run the job and marked it done
 * under lock_.
 */
#include "MainThreadQueue.h"

#include <utility>

namespace teleskiff {

MainThreadQueue::MainThreadQueue() : mainThread_(std::this_thread::get_id()) {}

void MainThreadQueue::runAndWait(std::function<void()> work) {
    // On the main thread the work runs at once, since waiting there for a drain would never end.
    if (std::this_thread::get_id() == mainThread_) {
        work();
        return;
    }
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    std::unique_lock guard(lock_);
    jobs_.push_back(job);
    finished_.wait(guard, [&] { return job->done; });
}

FrameCycle::MainThreadRunner MainThreadQueue::runner() {
    return [this](std::function<void()> work) { runAndWait(std::move(work)); };
}

bool MainThreadQueue::drain() {
    std::deque<std::shared_ptr<Job>> batch;
    {
        const std::lock_guard guard(lock_);
        batch.swap(jobs_);
    }
    for (const std::shared_ptr<Job>& job : batch) {
        job->work();
        const std::lock_guard guard(lock_);
        job->done = true;
    }
    if (!batch.empty()) finished_.notify_all();
    return !batch.empty();
}

}  // namespace teleskiff
