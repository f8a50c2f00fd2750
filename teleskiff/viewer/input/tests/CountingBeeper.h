/*
 * A beeper that only counts its beeps, atomically, so any thread may beep.
 */
#pragma once

#include "Beeper.h"

#include <atomic>

namespace teleskiff {

class CountingBeeper : public Beeper {
public:
    void beep() override { ++beeps_; }
    int beeps() const { return beeps_; }

private:
    std::atomic<int> beeps_{0};
};

}  // namespace teleskiff
