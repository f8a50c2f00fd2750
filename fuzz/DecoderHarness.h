#pragma once

#include "DecoderContext.h"
#include "FramebufferRectangle.h"

#include <cstddef>
#include <cstdint>

namespace teleskiff::fuzzing {

// One decoder driven directly on a 64 x 64 framebuffer with the connection's decoding state,
// rectangle after rectangle as the read loop would call it. A fuzz input is:
//   byte 0       the pixel layout: bit 0 set gives 2-byte pixels (bit 1: the 565 shader), clear
//                gives 4-byte pixels (bit 1: depth 32 using every byte, so ZRLE's compressed
//                pixels are 4 bytes, else depth 24 and 3 bytes);
//   then, up to rectanglesPerInput times,
//     4 bytes    x, y, width, height, folded into the framebuffer as the read loop's bounds
//                check would let them through (an empty rectangle passes unchecked, anywhere);
//     ...        the rectangle's data after its header, as far as the decoder reads them.
// The engine's exceptions end the input as they end a connection; any other exception leaves
// the harness and ends the process, and so does a change to the framebuffer outside the
// rectangle.
class DecoderHarness {
public:
    using Decode = void (*)(const DecoderContext& context, const FramebufferRectangle& rect);

    static constexpr std::uint16_t side = 64;
    static constexpr int rectanglesPerInput = 8;

    DecoderHarness(std::int32_t encoding, Decode decode) : encoding_(encoding), decode_(decode) {}

    // For LLVMFuzzerTestOneInput; always 0.
    int run(const std::uint8_t* data, std::size_t size) const;

    // The rectangle the read loop would hand the decoder for four geometry bytes.
    static FramebufferRectangle fold(const std::uint8_t geometry[4], std::int32_t encoding);

private:
    std::int32_t encoding_;
    Decode decode_;
};

}  // namespace teleskiff::fuzzing
