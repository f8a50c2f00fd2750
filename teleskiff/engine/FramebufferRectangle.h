#pragma once

#include <cstdint>

namespace teleskiff {

// One rectangle of a FramebufferUpdate as its header announced it.
struct FramebufferRectangle {
    std::uint16_t x, y, w, h;
    std::int32_t encoding;
};

}  // namespace teleskiff
