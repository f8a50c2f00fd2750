#pragma once

#include "BigEndianCursor.h"

#include <cstddef>
#include <cstdint>

namespace teleskiff {

// One rectangle of a FramebufferUpdate as its header announced it.
struct FramebufferRectangle {
    static constexpr std::size_t headerSize = 12;

    std::uint16_t x, y, w, h;
    std::int32_t encoding;

    // The header's fields in their wire order: x, y, width, height, encoding.
    static FramebufferRectangle read(BigEndianCursor& header) {
        FramebufferRectangle rect{};
        rect.x = header.u16();
        rect.y = header.u16();
        rect.w = header.u16();
        rect.h = header.u16();
        rect.encoding = header.s32();
        return rect;
    }
};

}  // namespace teleskiff
