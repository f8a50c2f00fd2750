#pragma once

#include "DecoderContext.h"
#include "FramebufferRectangle.h"

#include <cstddef>

namespace teleskiff {

// The Zlib encoding: a rectangle's pixels, rows packed, deflated on the connection's shared
// stream (zstream), which ZRLE and Apple's rectangles continue as well.
class ZlibDecoder {
public:
    explicit ZlibDecoder(const DecoderContext& context);

    // Reads the rectangle from its header on and draws it; the rectangle's data are consumed.
    void decode(const FramebufferRectangle& rect);

    // The layout Zlib and ZRLE share: the header, a big-endian length, the compressed bytes.
    // Consumes the header and length and makes the compressed bytes readable at data();
    // returns their count.
    static std::size_t takeCompressedLength(RectangleInput& input, const char* headerLabel, const char* lengthLabel);
    // Inflates the `length` readable bytes through zstream into zlibbuffer and returns how many
    // bytes came out. Every byte must go in, or the stream would be out of step for every later
    // rectangle: anything else fails the connection.
    static std::size_t inflateShared(const DecoderContext& context, const FramebufferRectangle& rect,
                                     std::size_t length);
    [[noreturn]] static void failInflate(const DecoderContext& context, const FramebufferRectangle& rect);

private:
    void draw(const FramebufferRectangle& rect, std::size_t produced);

    DecoderContext context_;
};

}  // namespace teleskiff
