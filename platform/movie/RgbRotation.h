#pragma once

#include "MovieFrame.h"

namespace platform::movie {

// Turns an RGB24 frame clockwise by a multiple of 90 degrees.
class RgbRotation {
public:
    static MovieFrame rotatedClockwise(const MovieFrame& frame, int degrees);
};

}  // namespace platform::movie
