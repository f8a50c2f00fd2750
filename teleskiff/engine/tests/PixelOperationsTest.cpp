// The pixel operations that the decoders share, on small buffers with a guard column: the
// odd-width paths of the 2-byte forms, fills of every length, widening.

#include "PixelOperations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace teleskiff {
namespace {

using pixelops::ImageBuffer;

// 3 rows of 5 two-byte pixels inside rows of 8 pixels, so writes past the width show.
constexpr std::size_t rowBytes16 = 16;

std::uint16_t pixel16(const std::vector<std::uint8_t>& bytes, std::size_t x, std::size_t y) {
    std::uint16_t value = 0;
    std::memcpy(&value, bytes.data() + y * rowBytes16 + x * 2, 2);
    return value;
}

TEST(PixelOperationsTest, Fill1555CoversAnOddWidthAndNothingMore) {
    std::vector<std::uint8_t> bytes(rowBytes16 * 3, 0xAA);
    pixelops::fill1555({bytes.data(), 3, 5, rowBytes16}, 0x1234);
    for (std::size_t y = 0; y < 3; ++y) {
        for (std::size_t x = 0; x < 5; ++x) EXPECT_EQ(pixel16(bytes, x, y), 0x1234) << x << "," << y;
        EXPECT_EQ(pixel16(bytes, 5, y), 0xAAAA);
    }
}

// Widths around the fill's 16-byte stores (a remainder of 0 to 3 pixels) and its turns of four
// stores (a remainder of 0 to 15 pixels), up to a whole screen's row.
class Fill8888Test : public testing::TestWithParam<std::size_t> {};

TEST_P(Fill8888Test, CoversEveryPixelOfEveryRowAndNothingMore) {
    const std::size_t width = GetParam();
    const std::size_t rowBytes = (width + 3) * 4;  // three guard pixels after each row
    constexpr std::size_t rows = 3;
    std::vector<std::uint8_t> bytes(rowBytes * (rows + 1), 0xAA);
    const std::uint32_t value = 0x11223344;
    pixelops::fill8888({bytes.data(), rows, width, rowBytes}, value);
    for (std::size_t y = 0; y <= rows; ++y) {
        for (std::size_t x = 0; x < width + 3; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, bytes.data() + y * rowBytes + x * 4, 4);
            EXPECT_EQ(pixel, y < rows && x < width ? value : 0xAAAAAAAAu) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, Fill8888Test, testing::Values(1, 3, 4, 5, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 127, 128, 129, 1920));

// Lengths that take each of the short-row pieces (16, 8, 4, 2 bytes), and the longer path.
class CopyRowTest : public testing::TestWithParam<std::size_t> {};

TEST_P(CopyRowTest, CopiesEveryByteAndNothingMore) {
    const std::size_t length = GetParam();
    std::vector<std::uint8_t> source(length);
    for (std::size_t index = 0; index < length; ++index) source[index] = static_cast<std::uint8_t>(index + 1);
    std::vector<std::uint8_t> destination(length + 16, 0xAA);
    pixelops::copyRow(destination.data(), source.data(), length);
    EXPECT_EQ(std::vector<std::uint8_t>(destination.begin(), destination.begin() + static_cast<std::ptrdiff_t>(length)),
              source);
    EXPECT_EQ(std::vector<std::uint8_t>(destination.begin() + static_cast<std::ptrdiff_t>(length), destination.end()),
              std::vector<std::uint8_t>(16, 0xAA));
}

INSTANTIATE_TEST_SUITE_P(Lengths, CopyRowTest, testing::Values(2, 4, 6, 14, 16, 30, 32, 126, 128, 130, 7680));

TEST(PixelOperationsTest, CopyBuffer1555CopiesAnOddWidthBetweenStrides) {
    std::vector<std::uint8_t> source(5 * 2 * 3);
    for (std::size_t index = 0; index < source.size(); ++index) source[index] = static_cast<std::uint8_t>(index + 1);
    std::vector<std::uint8_t> destination(rowBytes16 * 3, 0);
    pixelops::copyBuffer1555({source.data(), 3, 5, 10}, {destination.data(), 3, 5, rowBytes16});
    for (std::size_t y = 0; y < 3; ++y) {
        EXPECT_EQ(std::memcmp(destination.data() + y * rowBytes16, source.data() + y * 10, 10), 0) << y;
        EXPECT_EQ(pixel16(destination, 5, y), 0);
    }
}

// Two rows of two pixels, each destination row with a guard pixel after it.
TEST(PixelOperationsTest, WidenKeepsTheByteOrderAndAppendsAZeroByte) {
    const std::uint8_t source[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::uint8_t destination[24];
    std::memset(destination, 0xAA, sizeof destination);
    pixelops::widenRGB888toRGB0({const_cast<std::uint8_t*>(source), 2, 2, 6}, {destination, 2, 2, 12});
    const std::uint8_t expected[24] = {1, 2, 3, 0, 4,  5,  6,  0, 0xAA, 0xAA, 0xAA, 0xAA,
                                       7, 8, 9, 0, 10, 11, 12, 0, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(std::memcmp(destination, expected, sizeof expected), 0);
}

}  // namespace
}  // namespace teleskiff
