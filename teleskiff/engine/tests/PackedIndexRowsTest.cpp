// Rows of packed palette indexes drawn through the half-byte table: every index size and pixel
// size, widths that end on a whole byte and widths that leave a partly used last byte, in rows
// with guard pixels after them, against each index read bit by bit from the row's bytes.

#include "PackedIndexRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

constexpr std::size_t rows = 3;
constexpr std::size_t guardPixels = 3;
constexpr std::uint8_t guardByte = 0xAA;

// The index at `column` of a row: `bits` bits, the first index of a byte in its top bits.
unsigned indexAt(const std::uint8_t* row, std::size_t column, unsigned bits) {
    const std::size_t firstBit = column * bits;
    const unsigned shift = 8 - bits - static_cast<unsigned>(firstBit % 8);
    return (row[firstBit / 8] >> shift) & ((1u << bits) - 1);
}

template <std::size_t BytesPerPixel, unsigned Bits>
void checkDrawing(std::size_t width) {
    SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(Bits) + " bits, " +
                 std::to_string(BytesPerPixel) + " bytes a pixel");
    std::vector<std::uint32_t> palette(1u << Bits);
    for (std::size_t entry = 0; entry < palette.size(); ++entry)
        palette[entry] = BytesPerPixel == 4 ? 0x10203040u + 0x01010101u * static_cast<std::uint32_t>(entry)
                                            : 0x1020u + 0x0101u * static_cast<std::uint32_t>(entry);
    const std::size_t rowLength = (width * Bits + 7) / 8;
    std::vector<std::uint8_t> indexes(rowLength * rows);
    for (std::size_t index = 0; index < indexes.size(); ++index)
        indexes[index] = static_cast<std::uint8_t>(index * 0x9D + 0x35);
    const std::size_t rowBytes = (width + guardPixels) * BytesPerPixel;
    std::vector<std::uint8_t> pixels(rowBytes * (rows + 1), guardByte);

    PackedIndexRows<BytesPerPixel, Bits>(palette.data())
        .draw({pixels.data(), rows, width, rowBytes}, indexes.data(), rowLength);

    for (std::size_t y = 0; y <= rows; ++y) {
        for (std::size_t x = 0; x < width + guardPixels; ++x) {
            std::uint32_t drawn = 0;
            std::memcpy(&drawn, pixels.data() + y * rowBytes + x * BytesPerPixel, BytesPerPixel);
            std::uint32_t expected = BytesPerPixel == 4 ? 0xAAAAAAAAu : 0xAAAAu;
            if (y < rows && x < width) expected = palette[indexAt(indexes.data() + y * rowLength, x, Bits)];
            ASSERT_EQ(drawn, expected) << "at " << x << "," << y;
        }
    }
}

class PackedIndexRowsTest : public testing::TestWithParam<std::size_t> {};

TEST_P(PackedIndexRowsTest, DrawsEveryIndexAsItsColourAndNothingPastTheRow) {
    const std::size_t width = GetParam();
    checkDrawing<4, 1>(width);
    checkDrawing<4, 2>(width);
    checkDrawing<4, 4>(width);
    checkDrawing<2, 1>(width);
    checkDrawing<2, 2>(width);
    checkDrawing<2, 4>(width);
}

INSTANTIATE_TEST_SUITE_P(Widths, PackedIndexRowsTest, testing::Values(1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 63, 64));

}  // namespace
}  // namespace teleskiff
