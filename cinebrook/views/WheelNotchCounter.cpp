#include "WheelNotchCounter.h"

#include <QWheelEvent>

namespace cinebrook {

int WheelNotchCounter::addNotches(const QWheelEvent& event) { return addEighths(event.angleDelta().y()); }

int WheelNotchCounter::addEighths(int eighths) {
    eighths_ += eighths;
    const int notches = eighths_ / eighthsPerNotch;  // toward zero: what is left keeps its sign
    eighths_ -= notches * eighthsPerNotch;
    return notches;
}

bool WheelNotchCounter::hasVerticalMovement(const QWheelEvent& event) { return event.angleDelta().y() != 0; }

}  // namespace cinebrook
