#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::movie {

// One frame as packed RGB24 rows, top to bottom, at the movie's displayed size.
struct MovieFrame {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> pixels;
};

}  // namespace platform::movie
