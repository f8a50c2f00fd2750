#pragma once

#include "RefreshTicker.h"

#include <QTimer>

#include <chrono>
#include <functional>

namespace teleskiff {

// The renderer's refresh timer on the main thread's event loop: a tick every 16.42036 ms (the
// update thread's step in single precision, about 60.9 a second). Qt's timers count whole
// milliseconds, so each tick is scheduled against a deadline on the steady clock that advances
// by the exact interval; a tick that comes too early waits for its deadline, and ticks missed
// while the thread was busy are not made up in a burst. A tick asked for out of turn
// (tickSoon) comes at the event loop's next turn, and the deadlines go on from it.
class RefreshTimer : public RefreshTicker {
public:
    static constexpr std::chrono::nanoseconds interval{16420361};

    explicit RefreshTimer(std::function<void()> tick);

    void start() override;
    void stop() override;
    bool running() const override { return running_; }
    void tickSoon() override;

private:
    using Clock = std::chrono::steady_clock;

    void fire();
    void waitForDeadline();

    std::function<void()> tick_;
    QTimer timer_;
    Clock::time_point deadline_{};
    bool running_ = false;
};

}  // namespace teleskiff
