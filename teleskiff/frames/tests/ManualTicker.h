#pragma once

#include "RefreshTicker.h"

#include <functional>
#include <utility>

namespace teleskiff {

// A refresh timer that the test ticks itself; stopping it can run a hook first.
class ManualTicker : public RefreshTicker {
public:
    void start() override { running_ = true; }
    void stop() override {
        if (running_ && beforeStop_) std::exchange(beforeStop_, nullptr)();
        running_ = false;
    }
    bool running() const override { return running_; }
    // Counted only: the test decides when a tick comes.
    void tickSoon() override {
        if (running_) ++ticksAskedFor_;
    }
    int ticksAskedFor() const { return ticksAskedFor_; }
    // Runs inside the next stop() of a running ticker, before it stops.
    void beforeNextStop(std::function<void()> hook) { beforeStop_ = std::move(hook); }

private:
    bool running_ = false;
    int ticksAskedFor_ = 0;
    std::function<void()> beforeStop_;
};

}  // namespace teleskiff
