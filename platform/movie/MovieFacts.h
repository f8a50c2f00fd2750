#pragma once

#include <optional>
#include <string>

namespace platform::movie {

struct MovieFacts {
    double durationSeconds = 0.0;
    // The size a viewer shows: pixel aspect applied, and width and height swapped for a
    // quarter-turn rotation. Zero without video.
    int displayWidth = 0;
    int displayHeight = 0;
    std::optional<std::string> title;
    bool hasVideo = false;
};

}  // namespace platform::movie
