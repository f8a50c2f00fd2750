#pragma once

#include "DecoderContext.h"
#include "FramebufferRectangle.h"

namespace teleskiff {

// The CopyRect encoding: the rectangle's pixels come from another place of the framebuffer,
// which may overlap it. A source that does not lie inside the framebuffer ends the connection
// like a rectangle outside it.
class CopyRectDecoder {
public:
    explicit CopyRectDecoder(const DecoderContext& context);

    // Reads the rectangle's header and source position and copies.
    void decode(const FramebufferRectangle& rect);

private:
    DecoderContext context_;
};

}  // namespace teleskiff
