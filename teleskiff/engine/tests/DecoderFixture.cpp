/*
 * Gives decoder tests a real framebuffer and decoder record. The constructor sizes the screen,
 * initialises the shared zlib stream and each tight stream, and then allocates a zeroed scratch
 * buffer of the framebuffer's size plus 8192 bytes. context hands a decoder the input, the screen,
 * the record and the fixture together. pixel and pixels read results back as packed rows, and
 * paint fills the whole framebuffer with one byte.
 */
#include "DecoderFixture.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace teleskiff::testing {

DecoderFixture::DecoderFixture(std::uint16_t width, std::uint16_t height, std::uint8_t bytesPerPixel,
                               std::uint32_t shader) {
    // Any failed setup step throws, so a test never runs against a half-made fixture.
    if (!screenObject_.resizeToWidth(width, height, bytesPerPixel, shader))
        throw std::runtime_error("the test framebuffer could not be made");
    if (!record_.zstream.initialise()) throw std::runtime_error("zlib refused the shared stream");
    for (InflateStream& stream : record_.tightstream)
        if (!stream.initialise()) throw std::runtime_error("zlib refused a tight stream");
    // Must follow the resize, since memorysize is only known once the framebuffer exists.
    const std::uint32_t size = screen().memorysize + 8192;
    record_.zlibbuffer.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
    record_.zlibbuffersize = size;
    record_.tightcompressedpixelsize = bytesPerPixel;
    record_.zrlecompressedpixelsize = bytesPerPixel;
}

DecoderContext DecoderFixture::context(RectangleInput& input) {
    return DecoderContext{input, screen(), record_, this};
}

std::vector<std::uint8_t> DecoderFixture::pixel(std::uint16_t x, std::uint16_t y) {
    return pixels(x, y, 1, 1);
}

std::vector<std::uint8_t> DecoderFixture::pixels(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h) {
    const std::size_t bytesPerPixel = screen().bytesperpixel;
    std::vector<std::uint8_t> bytes;
    for (std::size_t row = y; row < std::size_t{y} + h; ++row) {
        // Each row starts at row * bytesperrow, but only w * bytesPerPixel bytes of it are taken,
        // so the result holds the rows top to bottom with nothing between them.
        const std::uint8_t* start = screen().localmemory + row * screen().bytesperrow + x * bytesPerPixel;
        bytes.insert(bytes.end(), start, start + w * bytesPerPixel);
    }
    return bytes;
}

void DecoderFixture::paint(std::uint8_t value) {
    std::memset(screen().localmemory, value, screen().memorysize);
}

}  // namespace teleskiff::testing
