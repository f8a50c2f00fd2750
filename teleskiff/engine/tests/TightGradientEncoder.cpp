/*
 * Produces, for tests, the bytes a gradient filter sends: each value less its prediction from the
 * left, upper and upper-left neighbours, wrapped to the value's width. encode8888 treats each byte
 * of four-byte pixels on its own; encode16 treats each colour field of 16-bit words in the 5-6-5
 * or 1-5-5-5 layout and sends the first pixel whole.
 */
#include "TightGradientEncoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace teleskiff::testing {

namespace {

// Left + above − above-left clamped to 0..maximum; only left in the first row, only above in the
// first column, 0 at the top-left. Left 200, above 200, above-left 10 gives 390, clamped to 255.
int prediction(int left, int above, int aboveLeft, bool hasLeft, bool hasAbove, int maximum) {
    if (hasLeft && hasAbove) return std::clamp(left + above - aboveLeft, 0, maximum);
    if (hasLeft) return left;
    if (hasAbove) return above;
    return 0;
}

unsigned word(const std::vector<std::uint8_t>& pixels, std::size_t index) {
    std::uint16_t value = 0;
    std::memcpy(&value, pixels.data() + index * 2, 2);
    return value;
}

}  // namespace

TightGradientEncoder::Bytes TightGradientEncoder::encode8888(const Bytes& pixels, std::size_t width,
                                                             std::size_t height) {
    const std::size_t rowLength = width * 4;
    Bytes differences(pixels.size());
    for (std::size_t row = 0; row < height; ++row) {
        for (std::size_t index = 0; index < rowLength; ++index) {
            const std::size_t at = row * rowLength + index;
            // Each byte is predicted from the same byte of its neighbours, four bytes to the left
            // and a row above; a row's first four bytes have no left neighbour.
            const bool hasLeft = index >= 4;
            const bool hasAbove = row > 0;
            const int left = hasLeft ? pixels[at - 4] : 0;
            const int above = hasAbove ? pixels[at - rowLength] : 0;
            const int aboveLeft = hasLeft && hasAbove ? pixels[at - rowLength - 4] : 0;
            // The cast wraps the difference modulo 256: a byte of 10 predicted as 200 sends 66.
            differences[at] =
                static_cast<std::uint8_t>(pixels[at] - prediction(left, above, aboveLeft, hasLeft, hasAbove, 255));
        }
    }
    return differences;
}

TightGradientEncoder::Bytes TightGradientEncoder::encode16(const Bytes& pixels, std::size_t width, std::size_t height,
                                                           bool layout565) {
    struct Colour {
        unsigned shift;
        int maximum;
    };
    // Shift and maximum of each field; the maximum is all ones, so it serves as both clamp bound
    // and mask. In 1-5-5-5 no field covers bit 15, so it never reaches the differences.
    const std::array<Colour, 3> colours = layout565 ? std::array<Colour, 3>{{{11, 31}, {5, 63}, {0, 31}}}
                                                    : std::array<Colour, 3>{{{10, 31}, {5, 31}, {0, 31}}};
    Bytes differences(pixels.size());
    for (std::size_t row = 0; row < height; ++row) {
        for (std::size_t column = 0; column < width; ++column) {
            const std::size_t at = row * width + column;
            const bool hasLeft = column > 0;
            const bool hasAbove = row > 0;
            unsigned difference = 0;
            // The first pixel has no neighbour and goes whole, bit 15 included.
            if (!hasLeft && !hasAbove) {
                difference = word(pixels, at);
            } else {
                for (const Colour& colour : colours) {
                    auto part = [&](std::size_t index) {
                        return static_cast<int>(word(pixels, index) >> colour.shift) & colour.maximum;
                    };
                    const int predicted =
                        prediction(hasLeft ? part(at - 1) : 0, hasAbove ? part(at - width) : 0,
                                   hasLeft && hasAbove ? part(at - width - 1) : 0, hasLeft, hasAbove, colour.maximum);
                    // Masking wraps within the field: a 5-6-5 green of 6 after a left neighbour of
                    // 60 sends (6 − 60) & 63 = 10.
                    difference |= static_cast<unsigned>((part(at) - predicted) & colour.maximum) << colour.shift;
                }
            }
            const auto value = static_cast<std::uint16_t>(difference);
            std::memcpy(differences.data() + at * 2, &value, 2);
        }
    }
    return differences;
}

}  // namespace teleskiff::testing
