#pragma once

#include "FrameCycle.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace teleskiff {

// The main thread of a test without an event loop: other threads hand it work and wait until
// it has run, as the program's threads wait for Qt's main thread; the test's own thread is the
// main thread and runs the queued work when it drains the queue.
class MainThreadQueue {
public:
    MainThreadQueue();

    // Runs at once on the main thread; from another thread, queues the work and waits for it.
    void runAndWait(std::function<void()> work);
    FrameCycle::MainThreadRunner runner();

    // On the main thread: runs the work queued so far; false when there was none.
    bool drain();

private:
    struct Job {
        std::function<void()> work;
        bool done = false;
    };

    const std::thread::id mainThread_;
    std::mutex lock_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<Job>> jobs_;
};

}  // namespace teleskiff
