#pragma once

#include "FramebufferRectangle.h"
#include "PixelOperations.h"
#include "ProtocolRecord.h"
#include "RectangleInput.h"
#include "SkiffScreen.h"

#include <cstddef>

namespace teleskiff {

// What a decoder works with: the bytes of the rectangle (read position at its 12-byte header),
// the framebuffer it draws into (tilelock held by the caller, bounds already checked), and the
// connection's decoding state (inflate streams, inflate buffer, compressed pixel sizes, palette).
struct DecoderContext {
    RectangleInput& input;
    skiffscreen& screen;
    protocol& record;
    const void* logOwner;  // the engine, for ENGINE_LOG_FOR

    std::size_t bytesPerPixel() const { return screen.bytesperpixel; }
    std::size_t rowBytes() const { return screen.bytesperrow; }

    // The framebuffer pixels of a part of the rectangle, `left` and `top` relative to its corner.
    pixelops::ImageBuffer destination(const FramebufferRectangle& rect, std::size_t left, std::size_t top,
                                      std::size_t width, std::size_t height) const {
        const std::size_t stride = rowBytes();
        return {screen.localmemory + (rect.y + top) * stride + (rect.x + left) * bytesPerPixel(), height, width,
                stride};
    }
    pixelops::ImageBuffer destination(const FramebufferRectangle& rect) const {
        return destination(rect, 0, 0, rect.w, rect.h);
    }
};

}  // namespace teleskiff
