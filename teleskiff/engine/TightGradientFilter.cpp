/*
 * Undoes the Tight gradient filter in place: each decoded pixel predicts the pixels to its right
 * and below it. Rows must therefore be decoded top to bottom into the destination itself.
 * decode8888 predicts each byte of a four-byte pixel on its own. decode16 splits each 16-bit pixel
 * into three colour fields in the 565 or 555 layout and predicts each field.
 */
#include "TightGradientFilter.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace teleskiff {

namespace {

struct Colour {
    unsigned shift;
    int maximum;  // also the colour's mask once shifted down
};

using Colours = std::array<Colour, 3>;

// Fields run from the top bits down. In 565 the middle field has six bits; in 555 each field has
// five and the top bit lies outside all three.
constexpr Colours colours565{{{11, 31}, {5, 63}, {0, 31}}};
constexpr Colours colours555{{{10, 31}, {5, 31}, {0, 31}}};

int clamped(int value, int maximum) {
    return value < 0 ? 0 : (value > maximum ? maximum : value);
}

std::uint16_t load16(const std::uint8_t* bytes) {
    std::uint16_t value = 0;
    std::memcpy(&value, bytes, 2);
    return value;
}

void store16(std::uint8_t* bytes, unsigned value) {
    const auto word = static_cast<std::uint16_t>(value);
    std::memcpy(bytes, &word, 2);
}

int colourOf(unsigned pixel, const Colour& colour) {
    return static_cast<int>(pixel >> colour.shift) & colour.maximum;
}

// Sums wrap at the colour's maximum + 1; the prediction from three neighbours is clamped first.
unsigned predicted(const Colours& colours, unsigned difference, unsigned left, unsigned above, unsigned aboveLeft,
                   bool hasLeft, bool hasAbove) {
    unsigned pixel = 0;
    for (const Colour& colour : colours) {
        int prediction = 0;
        if (hasLeft && hasAbove) {
            // Example in 555: left 20, above 25 and above-left 10 give 35, clamped to 31. A
            // difference field of 3 then makes 34 & 31 = 2.
            prediction =
                clamped(colourOf(left, colour) + colourOf(above, colour) - colourOf(aboveLeft, colour), colour.maximum);
        } else if (hasLeft) {
            prediction = colourOf(left, colour);
        } else if (hasAbove) {
            prediction = colourOf(above, colour);
        }
        const int sum = (prediction + colourOf(difference, colour)) & colour.maximum;
        // Bits outside the three fields are not carried, so in 555 every pixel but the first gets
        // a zero top bit.
        pixel |= static_cast<unsigned>(sum) << colour.shift;
    }
    return pixel;
}

}  // namespace

void TightGradientFilter::decode8888(const std::uint8_t* differences, const pixelops::ImageBuffer& destination) {
    const std::size_t rowLength = destination.width * 4;
    for (std::size_t row = 0; row < destination.height; ++row) {
        const std::uint8_t* in = differences + row * rowLength;
        std::uint8_t* out = destination.data + row * destination.rowBytes;
        // Predictors are read back from the already decoded row above in the destination, one row
        // stride up.
        const std::uint8_t* above = row == 0 ? nullptr : out - destination.rowBytes;
        for (std::size_t index = 0; index < rowLength; ++index) {
            int prediction = 0;
            if (above == nullptr) {
                prediction = index < 4 ? 0 : out[index - 4];
            } else if (index < 4) {
                prediction = above[index];
            } else {
                // Example: left 200, above 100 and above-left 50 predict 250. A difference of 10
                // gives 260, stored as 4 by the 8-bit wrap.
                prediction = clamped(out[index - 4] + above[index] - above[index - 4], 255);
            }
            out[index] = static_cast<std::uint8_t>(prediction + in[index]);
        }
    }
}

void TightGradientFilter::decode16(const std::uint8_t* differences, const pixelops::ImageBuffer& destination,
                                   bool shader565) {
    const Colours& colours = shader565 ? colours565 : colours555;
    for (std::size_t row = 0; row < destination.height; ++row) {
        // Difference rows are packed at two bytes per pixel, independent of the destination's
        // stride.
        const std::uint8_t* in = differences + row * destination.width * 2;
        std::uint8_t* out = destination.data + row * destination.rowBytes;
        const std::uint8_t* above = row == 0 ? nullptr : out - destination.rowBytes;
        for (std::size_t column = 0; column < destination.width; ++column) {
            // memcpy loads in native byte order and needs no alignment.
            const unsigned difference = load16(in + column * 2);
            if (row == 0 && column == 0) {
                store16(out, difference);  // nothing to predict from: taken whole, top bit included
                continue;
            }
            const bool hasLeft = column > 0;
            const bool hasAbove = above != nullptr;
            const unsigned left = hasLeft ? load16(out + (column - 1) * 2) : 0;
            const unsigned up = hasAbove ? load16(above + column * 2) : 0;
            const unsigned upLeft = hasLeft && hasAbove ? load16(above + (column - 1) * 2) : 0;
            store16(out + column * 2, predicted(colours, difference, left, up, upLeft, hasLeft, hasAbove));
        }
    }
}

}  // namespace teleskiff
