#pragma once

namespace teleskiff {

// The bell that tells the user an input event was refused.
class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;

    // The desktop's bell.
    static Beeper& system();
};

}  // namespace teleskiff
