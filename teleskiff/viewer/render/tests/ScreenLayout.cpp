/*
 * Defines the four framebuffer pixel layouts the renderer tests use, and the CPU side of those
 * tests. A layout packs three channel values into one word by its shifts and unpacks them with its
 * maxima as masks. The painters build each pixel's channels from its position, pack them and write
 * them through a ReadLoopWriter. expectedScreen reads the framebuffer's bytes back under the
 * screen's locks and puts each channel on the layout's comparison scale. channelsOf puts a
 * read-back QImage into the same ChannelImage form, and scaledReference resamples an image
 * bilinearly to a window's size, so a frame and its expectation can be compared.
 */
#include "ScreenLayout.h"

#include "ReadLoopWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace teleskiff {

namespace {

// Puts 0x20 in the top byte and the three characters' bytes below it, red highest, so the word
// depends only on the three letters given.
constexpr std::uint32_t swizzleCode(char red, char green, char blue) {
    return std::uint32_t{0x20} << 24 | std::uint32_t(static_cast<std::uint8_t>(red)) << 16 |
           std::uint32_t(static_cast<std::uint8_t>(green)) << 8 | static_cast<std::uint8_t>(blue);
}

// Moves a value from 0..maximum onto 0..scale, rounding to nearest by adding half the divisor
// first: green 32 of 63 onto 31 gives (992 + 31) / 63 = 16.
std::uint16_t rescaled(unsigned value, unsigned maximum, unsigned scale) {
    return static_cast<std::uint16_t>((value * scale + maximum / 2) / maximum);
}

// Neighbouring pixels far apart in colour, every channel value met.
std::uint32_t scrambled(std::uint32_t x, std::uint32_t y) {
    // Mixes both coordinates with multiplications and xor-shifts, so adjacent positions give
    // unrelated words.
    std::uint32_t value = x * 0x9e3779b1u ^ (y + 0x7f4a7c15u) * 0x85ebca6bu;
    value ^= value >> 15;
    value *= 0x2c1b3c6du;
    return value ^ (value >> 12);
}

}  // namespace

// The 32-bit layouts are compared on their own eight-bit scale with tolerance 0, so every channel
// must match exactly.
const ScreenLayout ScreenLayout::rgb32{"Rgb32Shift16_8_0", 4, 0, {255, 255, 255}, {16, 8, 0}, {255, 255, 255}, 0};
const ScreenLayout ScreenLayout::bgr32{
    "Bgr32Shift0_8_16Swizzled", 4, swizzleCode('b', 'g', 'r'), {255, 255, 255}, {0, 8, 16}, {255, 255, 255}, 0};
const ScreenLayout ScreenLayout::rgb555{"Rgb555NoShader", 2, 0, {31, 31, 31}, {10, 5, 0}, {31, 31, 31}, 0};
// Green is stored on 0..63 but compared, like red and blue, on 0..31, within one step.
const ScreenLayout ScreenLayout::rgb565{"Rgb565Shader", 2, 565, {31, 63, 31}, {11, 5, 0}, {31, 31, 31}, 1};

// Callers keep each value within its maximum, since nothing is masked here: rgb32 turns (0x12,
// 0x34, 0x56) into 0x123456.
std::uint32_t ScreenLayout::pixel(const ChannelImage::Pixel& values) const {
    std::uint32_t value = 0;
    for (std::size_t channel = 0; channel < 3; ++channel) value |= std::uint32_t{values[channel]} << shifts[channel];
    return value;
}

// The maxima work as masks because each of them in these four layouts is one less than a power of
// two; bits outside the three fields are dropped.
ChannelImage::Pixel ScreenLayout::channels(std::uint32_t value) const {
    ChannelImage::Pixel result{};
    for (std::size_t channel = 0; channel < 3; ++channel)
        result[channel] = static_cast<std::uint16_t>((value >> shifts[channel]) & maxima[channel]);
    return result;
}

bool ScreenLayout::resize(SkiffScreen& screen, std::uint16_t width, std::uint16_t height) const {
    return screen.resizeToWidth(width, height, bytesPerPixel, shader);
}

void ScreenLayout::paintPattern(SkiffScreen& screen) const {
    ReadLoopWriter writer(screen);
    writer.fillWith([this](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t noise = scrambled(x, y);
        // Each channel comes from a different part of the noise, reduced modulo its range, so it
        // never exceeds its maximum.
        return pixel({static_cast<std::uint16_t>((noise >> 16) % (maxima[0] + 1u)),
                      static_cast<std::uint16_t>((noise >> 8) % (maxima[1] + 1u)),
                      static_cast<std::uint16_t>(noise % (maxima[2] + 1u))});
    });
    writer.endMessage();
}

// Needs at least two columns and two rows, because the divisors are width - 1, height - 1 and
// width + height - 2.
void ScreenLayout::paintGradients(SkiffScreen& screen) const {
    const std::uint32_t width = screen.width();
    const std::uint32_t height = screen.height();
    ReadLoopWriter writer(screen);
    writer.fillWith([&](std::uint32_t x, std::uint32_t y) {
        // Each channel reaches its maximum at the far edge: at width 320, x = 319 gives 319 * 255
        // / 319 = 255.
        return pixel({static_cast<std::uint16_t>(x * maxima[0] / (width - 1)),
                      static_cast<std::uint16_t>(y * maxima[1] / (height - 1)),
                      static_cast<std::uint16_t>((x + y) * maxima[2] / (width + height - 2))});
    });
    writer.endMessage();
}

// Red: x's low byte; green: x's high four bits and y's low four; blue: y's high byte.
void ScreenLayout::paintPositions(SkiffScreen& screen) const {
    ReadLoopWriter writer(screen);
    writer.fillWith([this](std::uint32_t x, std::uint32_t y) { return pixel(positionColour(x, y)); });
    writer.endMessage();
}

// x = 300 (0x12C) and y = 200 (0xC8) give red 44, green 1 | 8 << 4 = 129 and blue 12. Twelve bits
// of each coordinate survive.
ChannelImage::Pixel ScreenLayout::positionColour(std::uint32_t x, std::uint32_t y) {
    return {static_cast<std::uint16_t>(x & 0xff), static_cast<std::uint16_t>((x >> 8 & 0xf) | (y & 0xf) << 4),
            static_cast<std::uint16_t>(y >> 4 & 0xff)};
}

ChannelImage ScreenLayout::positionPicture(std::uint32_t width, std::uint32_t height) {
    ChannelImage image;
    image.width = width;
    image.height = height;
    image.maxima = {255, 255, 255};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) image.pixels.push_back(positionColour(x, y));
    return image;
}

// Reverses positionColour: from (44, 129, 12) it gets x = 44 | 1 << 8 = 300 and y = 129 >> 4 | 12
// << 4 = 200.
PixelPosition ScreenLayout::positionShownBy(const ChannelImage::Pixel& shown) {
    return {shown[0] | (shown[1] & 0xf) << 8, shown[1] >> 4 | shown[2] << 4};
}

ChannelImage ScreenLayout::expectedScreen(SkiffScreen& screen) const {
    skiffscreen& record = *screen.screenstruct();
    // Both locks are held for the whole copy, so the size, the row stride and the bytes all come
    // from one state of the framebuffer.
    const std::lock_guard geometry(record.screenlock);
    const std::lock_guard tiles(record.tilelock);
    ChannelImage image;
    image.width = record.width;
    image.height = record.height;
    image.maxima = shownMaxima;
    for (std::size_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = record.localmemory + y * record.bytesperrow;
        for (std::size_t x = 0; x < image.width; ++x) {
            std::uint32_t value = 0;
            // The bytes go into the start of a zeroed word, so a two-byte pixel leaves the rest of
            // the word zero and is read in host byte order.
            std::memcpy(&value, row + x * bytesPerPixel, bytesPerPixel);
            const ChannelImage::Pixel stored = channels(value);
            // When the stored and shown scales are equal, as for rgb32, bgr32 and rgb555, rescaled
            // returns the value unchanged.
            image.pixels.push_back({rescaled(stored[0], maxima[0], shownMaxima[0]),
                                    rescaled(stored[1], maxima[1], shownMaxima[1]),
                                    rescaled(stored[2], maxima[2], shownMaxima[2])});
        }
    }
    return image;
}

void PrintTo(const ScreenLayout& layout, std::ostream* stream) {
    *stream << layout.name;
}

void PrintTo(const ScreenLayout* layout, std::ostream* stream) {
    *stream << layout->name;
}

void PrintTo(const PixelPosition& position, std::ostream* stream) {
    *stream << "(" << position.x << ", " << position.y << ")";
}

ChannelImage channelsOf(const QImage& frame) {
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    ChannelImage image;
    image.width = static_cast<std::size_t>(rgb.width());
    image.height = static_cast<std::size_t>(rgb.height());
    image.maxima = {255, 255, 255};
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* row = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) image.pixels.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
    }
    return image;
}

ChannelImage::Pixel linearSample(const ChannelImage& image, double u, double v) {
    const auto clampedAt = [&](long x, long y) -> const ChannelImage::Pixel& {
        // Neighbours outside the image are clamped to the nearest edge pixel, so the border colour
        // carries on past the edge.
        x = std::clamp<long>(x, 0, static_cast<long>(image.width) - 1);
        y = std::clamp<long>(y, 0, static_cast<long>(image.height) - 1);
        return image.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
    };
    // floor, not truncation: u = -0.5 gives left = -1 and fx = 0.5, and both neighbours clamp to
    // column 0.
    const long left = static_cast<long>(std::floor(u));
    const long top = static_cast<long>(std::floor(v));
    const double fx = u - static_cast<double>(left);
    const double fy = v - static_cast<double>(top);
    ChannelImage::Pixel pixel{};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        // The four weights sum to one: u = 1.25 weighs column 1 by 0.75 and column 2 by 0.25.
        const double value = (1 - fx) * (1 - fy) * clampedAt(left, top)[channel] +
                             fx * (1 - fy) * clampedAt(left + 1, top)[channel] +
                             (1 - fx) * fy * clampedAt(left, top + 1)[channel] +
                             fx * fy * clampedAt(left + 1, top + 1)[channel];
        pixel[channel] = static_cast<std::uint16_t>(std::lround(value));
    }
    return pixel;
}

ChannelImage scaledReference(const ChannelImage& framebuffer, int width, int height) {
    ChannelImage image;
    image.width = static_cast<std::size_t>(width);
    image.height = static_cast<std::size_t>(height);
    image.maxima = framebuffer.maxima;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Window pixel centres are mapped onto a grid whose pixel centres sit at whole
            // numbers: from 320 to 480, x = 0 maps to 0.5 * 320 / 480 - 0.5 ≈ -0.17.
            const double u = (x + 0.5) * static_cast<double>(framebuffer.width) / width - 0.5;
            const double v = (y + 0.5) * static_cast<double>(framebuffer.height) / height - 0.5;
            image.pixels.push_back(linearSample(framebuffer, u, v));
        }
    }
    return image;
}

}  // namespace teleskiff
