#pragma once

class QWheelEvent;

namespace cinebrook {

// The one wheel rule of the program's views: vertical wheel movement counts in whole notches,
// the fractions that fine-grained wheels and touchpads send being added up per view until they
// make one. A view keeps one counter and applies its own step once per notch it answers.
// Events without vertical movement count nothing. Truncating each event's movement instead
// would turn every small upward scroll of a touchpad into a step down.
class WheelNotchCounter {
public:
    // A classic wheel's notch, in the eighths of a degree that wheel events count in.
    static constexpr int eighthsPerNotch = 120;

    // The whole notches completed by the event's vertical movement: positive away from the
    // user (up), negative towards the user (down), 0 while a notch is still incomplete.
    int addNotches(const QWheelEvent& event);
    int addEighths(int eighths);
    static bool hasVerticalMovement(const QWheelEvent& event);

private:
    int eighths_ = 0;
};

}  // namespace cinebrook
