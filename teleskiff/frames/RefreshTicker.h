#pragma once

namespace teleskiff {

// The refresh timer of a renderer: while it runs, each tick leads to one frame.
class RefreshTicker {
public:
    virtual ~RefreshTicker() = default;

    // Starting a running ticker or stopping a stopped one changes nothing.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

}  // namespace teleskiff
