#pragma once

#include "DecoderContext.h"
#include "ProtocolRecord.h"
#include "SkiffScreen.h"

#include <cstdint>
#include <vector>

namespace teleskiff::testing {

// A framebuffer and the connection's decoding state as the handshake leaves them, for driving a
// decoder directly: inflate streams ready, the inflate buffer as large as the read loop's, the
// compressed pixel sizes equal to the pixel size unless a test sets them.
class DecoderFixture {
public:
    DecoderFixture(std::uint16_t width, std::uint16_t height, std::uint8_t bytesPerPixel, std::uint32_t shader = 0);

    DecoderContext context(RectangleInput& input);
    skiffscreen& screen() { return *screenObject_.screenstruct(); }
    protocol& record() { return record_; }

    // The framebuffer bytes of one pixel, and of a whole rectangle with rows packed.
    std::vector<std::uint8_t> pixel(std::uint16_t x, std::uint16_t y);
    std::vector<std::uint8_t> pixels(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h);
    // Every framebuffer byte set to `value`, to see what a decoder leaves alone.
    void paint(std::uint8_t value);

private:
    SkiffScreen screenObject_;
    protocol record_;
};

}  // namespace teleskiff::testing
