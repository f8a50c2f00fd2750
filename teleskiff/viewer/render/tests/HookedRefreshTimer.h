#pragma once

#include "RefreshTimer.h"

#include <functional>
#include <utility>

namespace teleskiff {

// The renderer's own refresh timer, with a hook that runs inside the next stop of the running
// timer: after the renderer decided to stop, before it raises the read loop's flag.
class HookedRefreshTimer : public RefreshTicker {
public:
    explicit HookedRefreshTimer(std::function<void()> tick) : timer_(std::move(tick)) {}

    void start() override { timer_.start(); }
    void stop() override {
        if (timer_.running() && beforeStop_) std::exchange(beforeStop_, nullptr)();
        timer_.stop();
    }
    bool running() const override { return timer_.running(); }
    void tickSoon() override { timer_.tickSoon(); }

    void beforeNextStop(std::function<void()> hook) { beforeStop_ = std::move(hook); }

private:
    RefreshTimer timer_;
    std::function<void()> beforeStop_;
};

}  // namespace teleskiff
