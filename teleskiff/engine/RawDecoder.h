#pragma once

#include "DecoderContext.h"
#include "FramebufferRectangle.h"
#include "PixelOperations.h"

#include <cstddef>

namespace teleskiff {

// The Raw encoding: the rectangle's pixels as they are, rows packed, in the framebuffer's own
// pixel format. A rectangle of zero width or height carries no pixels.
class RawDecoder {
public:
    explicit RawDecoder(const DecoderContext& context);

    // Reads the rectangle from its header on and draws it.
    void decode(const FramebufferRectangle& rect);

private:
    void decodeSmall(const FramebufferRectangle& rect, std::size_t rowLength);

    DecoderContext context_;
};

}  // namespace teleskiff
