#include "RREDecoder.h"

#include "PixelOperations.h"

#include <algorithm>
#include <cstring>

namespace teleskiff {

namespace {

constexpr std::size_t headerSize = FramebufferRectangle::headerSize;
constexpr std::size_t countSize = 4;
constexpr std::size_t geometrySize = 8;  // x, y, width, height

}  // namespace

RREDecoder::RREDecoder(const DecoderContext& context) : context_(context) {}

void RREDecoder::decode(const FramebufferRectangle& rect) {
    RectangleInput& input = context_.input;
    const std::size_t bytesPerPixel = context_.bytesPerPixel();
    input.ensure(headerSize + countSize + bytesPerPixel, "rre32 read");
    input.skip(headerSize);
    const std::uint32_t count = input.u32();
    fill(rect, 0, 0, rect.w, rect.h, readPixel());
    const char* const label = bytesPerPixel == 2 ? "rre16subrectangle read" : "rre32subrectangle read";
    for (std::uint32_t index = 0; index < count; ++index) {
        input.ensure(bytesPerPixel + geometrySize, label);
        drawSubrectangle(rect);
    }
}

RREDecoder::Pixel RREDecoder::readPixel() {
    RectangleInput& input = context_.input;
    const std::size_t bytesPerPixel = context_.bytesPerPixel();
    const Pixel pixel = pixelops::pixelAt(input.data(), bytesPerPixel);
    input.skip(bytesPerPixel);
    return pixel;
}

// The server is not trusted to keep a subrectangle inside its rectangle: what lies outside is
// cut off. Sums are taken in 32 bits so that a 16-bit position plus size cannot wrap.
void RREDecoder::drawSubrectangle(const FramebufferRectangle& rect) {
    RectangleInput& input = context_.input;
    const Pixel pixel = readPixel();
    const std::uint32_t x = input.u16();
    const std::uint32_t y = input.u16();
    const std::uint32_t right = std::min<std::uint32_t>(x + input.u16(), rect.w);
    const std::uint32_t bottom = std::min<std::uint32_t>(y + input.u16(), rect.h);
    fill(rect, x, y, right, bottom, pixel);
}

// Fills the part of the rectangle from (left, top) up to, not including, (right, bottom); an
// empty part touches nothing, not even the address of a rectangle that has no pixels.
void RREDecoder::fill(const FramebufferRectangle& rect, std::uint32_t left, std::uint32_t top, std::uint32_t right,
                      std::uint32_t bottom, const Pixel& pixel) {
    if (left >= right || top >= bottom) return;
    pixelops::fillWithPixel(context_.destination(rect, left, top, right - left, bottom - top), pixel,
                            context_.bytesPerPixel());
}

}  // namespace teleskiff
