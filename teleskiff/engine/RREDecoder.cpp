#include "RREDecoder.h"

#include "PixelOperations.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace teleskiff {

namespace {

constexpr std::size_t rectangleHeaderSize = 12;

std::uint16_t bigEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

RREDecoder::RREDecoder(const DecoderContext& context) : context_(context) {}

void RREDecoder::decode(const FramebufferRectangle& rect) {
    RectangleInput& input = context_.input;
    const std::size_t bytesPerPixel = context_.bytesPerPixel();
    input.ensure(rectangleHeaderSize + 4 + bytesPerPixel, "rre32 read");
    const std::uint32_t count = bigEndian32(input.data() + rectangleHeaderSize);
    fill(rect, 0, 0, rect.w, rect.h, input.data() + rectangleHeaderSize + 4);
    input.consume(rectangleHeaderSize + 4 + bytesPerPixel);
    const char* const label = bytesPerPixel == 2 ? "rre16subrectangle read" : "rre32subrectangle read";
    for (std::uint32_t index = 0; index < count; ++index) {
        input.ensure(bytesPerPixel + 8, label);
        drawSubrectangle(rect, input.data());
        input.consume(bytesPerPixel + 8);
    }
}

// The server is not trusted to keep a subrectangle inside its rectangle: what lies outside is
// cut off. Sums are taken in 32 bits so that a 16-bit position plus size cannot wrap.
void RREDecoder::drawSubrectangle(const FramebufferRectangle& rect, const std::uint8_t* subrectangle) {
    const std::uint8_t* geometry = subrectangle + context_.bytesPerPixel();
    const std::uint32_t x = bigEndian16(geometry);
    const std::uint32_t y = bigEndian16(geometry + 2);
    const std::uint32_t right = std::min<std::uint32_t>(x + bigEndian16(geometry + 4), rect.w);
    const std::uint32_t bottom = std::min<std::uint32_t>(y + bigEndian16(geometry + 6), rect.h);
    fill(rect, x, y, right, bottom, subrectangle);
}

// Fills the part of the rectangle from (left, top) up to, not including, (right, bottom); an
// empty part touches nothing, not even the address of a rectangle that has no pixels.
void RREDecoder::fill(const FramebufferRectangle& rect, std::uint32_t left, std::uint32_t top, std::uint32_t right,
                      std::uint32_t bottom, const std::uint8_t* pixel) {
    if (left >= right || top >= bottom) return;
    const std::size_t bytesPerPixel = context_.bytesPerPixel();
    std::array<std::uint8_t, 4> value{};
    std::memcpy(value.data(), pixel, std::min<std::size_t>(bytesPerPixel, value.size()));
    const pixelops::ImageBuffer destination = context_.destination(rect, left, top, right - left, bottom - top);
    if (bytesPerPixel == 4) {
        std::uint32_t pixel32 = 0;
        std::memcpy(&pixel32, value.data(), 4);
        pixelops::fill8888(destination, pixel32);
    } else {
        std::uint16_t pixel16 = 0;
        std::memcpy(&pixel16, value.data(), 2);
        pixelops::fill1555(destination, pixel16);
    }
}

}  // namespace teleskiff
