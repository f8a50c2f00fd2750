/*
 * Drives ticks with one single-shot Qt timer that is armed again after every firing. fire()
 * compares the time against the steady-clock deadline, and running_, not the timer, decides
 * whether ticks go on.
 */
#include "RefreshTimer.h"

#include <algorithm>
#include <utility>

namespace teleskiff {

RefreshTimer::RefreshTimer(std::function<void()> tick) : tick_(std::move(tick)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { fire(); });
}

void RefreshTimer::start() {
    if (running_) return;
    running_ = true;
    deadline_ = Clock::now() + interval;
    waitForDeadline();
}

void RefreshTimer::stop() {
    running_ = false;
    timer_.stop();
}

void RefreshTimer::tickSoon() {
    if (!running_) return;
    deadline_ = Clock::now();
    timer_.start(0);
}

void RefreshTimer::fire() {
    if (!running_) return;
    const Clock::time_point now = Clock::now();
    if (now < deadline_) {
        waitForDeadline();
        return;
    }
    deadline_ += interval;
    // A deadline already passed means ticks were missed. With a deadline at 100 ms and a firing at
    // 150 ms, 116.4 is already past, so the next deadline becomes 166.4 and no ticks are made up.
    if (deadline_ <= now) deadline_ = now + interval;
    tick_();
    // The tick itself may have called stop().
    if (running_) waitForDeadline();
}

// Rounded up to whole milliseconds, so the timer never fires before the deadline on its account.
void RefreshTimer::waitForDeadline() {
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
    timer_.start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(remaining.count(), 0)));
}

}  // namespace teleskiff
