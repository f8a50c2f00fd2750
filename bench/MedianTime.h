#pragma once

#include <algorithm>
#include <vector>

namespace teleskiff {

// The middle one of the times of several passes: a pass that a busy machine held up (or a first
// one that met cold memory) does not move it the way it moves a mean.
inline double medianTime(std::vector<double> seconds) {
    if (seconds.empty()) return 0;
    const auto middle = seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2);
    std::nth_element(seconds.begin(), middle, seconds.end());
    return *middle;
}

}  // namespace teleskiff
