/*
 * Gates one update thread through a single mutex and condition variable. The thread numbers and
 * blocks in startStep, while the test thread raises allowed_ or sets open_ and waits for started_
 * to grow. Every change is followed by notify_all so each waiter rechecks.
 */
#include "StepGate.h"

namespace teleskiff {

VNCProtocol::StepDeadline StepGate::deadline() {
    return [this](std::chrono::duration<double> requested) { return startStep(requested); };
}

// Sets a total rather than adding to it: allowSteps(3) releases steps 1 to 3.
void StepGate::allowSteps(std::uint64_t total) {
    {
        std::lock_guard guard(lock_);
        allowed_ = total;
    }
    changed_.notify_all();
}

void StepGate::openForGood() {
    {
        std::lock_guard guard(lock_);
        open_ = true;
    }
    changed_.notify_all();
}

void StepGate::setStepLength(std::chrono::duration<double> length) {
    std::lock_guard guard(lock_);
    stepLength_ = length;
}

// Returns false if started_ has not reached `step` by the timeout.
bool StepGate::waitUntilWaitingAt(std::uint64_t step, std::chrono::milliseconds timeout) const {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [&] { return started_ >= step; });
}

std::vector<std::chrono::duration<double>> StepGate::requestedLengths() const {
    std::lock_guard guard(lock_);
    return requestedLengths_;
}

std::chrono::steady_clock::time_point StepGate::startStep(std::chrono::duration<double> requested) {
    std::unique_lock guard(lock_);
    // Steps are numbered from 1; the length is recorded and waiters are woken before this thread
    // blocks.
    const std::uint64_t step = ++started_;
    requestedLengths_.push_back(requested);
    changed_.notify_all();
    // With allowed_ 2, step 3 waits here until allowSteps(3) or openForGood.
    changed_.wait(guard, [&] { return open_ || step <= allowed_; });
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(stepLength_);
}

}  // namespace teleskiff
