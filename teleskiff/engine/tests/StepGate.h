#pragma once

#include "VNCProtocol.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace teleskiff {

// Paces an engine's update thread step by step: each step waits at its start until the test
// allows it, and then lasts the gate's step length (0: it ends at once, without looking at the
// write queue). The thread is waiting at step n exactly when steps 1 to n-1 are over, requests
// and writes included.
class StepGate {
public:
    // For VNCProtocol::setStepDeadline; the gate must outlive the engine's update thread.
    VNCProtocol::StepDeadline deadline();

    void allowSteps(std::uint64_t total);
    // Lets every step through from now on; call before the engine goes.
    void openForGood();
    void setStepLength(std::chrono::duration<double> length);

    // True once the thread waits at the start of step `step` (or has gone beyond).
    bool waitUntilWaitingAt(std::uint64_t step, std::chrono::milliseconds timeout) const;
    // The lengths the engine asked for, one per started step.
    std::vector<std::chrono::duration<double>> requestedLengths() const;

private:
    std::chrono::steady_clock::time_point startStep(std::chrono::duration<double> requested);

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::uint64_t allowed_ = 0;
    std::uint64_t started_ = 0;
    bool open_ = false;
    std::chrono::duration<double> stepLength_{0};
    std::vector<std::chrono::duration<double>> requestedLengths_;
};

}  // namespace teleskiff
