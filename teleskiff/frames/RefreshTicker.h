#pragma once

namespace teleskiff {

// The refresh timer of a renderer: while it runs, each tick leads to one frame.
class RefreshTicker {
public:
    virtual ~RefreshTicker() = default;

    // Starting a running ticker or stopping a stopped one changes nothing. A started ticker's
    // first tick comes one interval later.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    // A running ticker ticks as soon as the caller's thread is free again, and its regular
    // ticks go on one interval after that one. Nothing for a stopped ticker.
    virtual void tickSoon() = 0;
};

}  // namespace teleskiff
