#pragma once

#include <cstdint>

namespace teleskiff {

// A rectangle of framebuffer pixels, y downwards from the framebuffer's top row.
struct TileArea {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const TileArea&) const = default;
};

}  // namespace teleskiff
