// The pixel operations that the decoders share, on small buffers with a guard column: the
// odd-width paths of the 2-byte forms, widening and channel permutation.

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

TEST(PixelOperationsTest, WidenPutsAlphaFirstAndKeepsTheByteOrder) {
    const std::uint8_t source[6] = {1, 2, 3, 4, 5, 6};
    std::uint8_t destination[8] = {};
    pixelops::widenRGB888toARGB8888({const_cast<std::uint8_t*>(source), 1, 2, 6}, 0xFF, {destination, 1, 2, 8});
    const std::uint8_t expected[8] = {0xFF, 1, 2, 3, 0xFF, 4, 5, 6};
    EXPECT_EQ(std::memcmp(destination, expected, 8), 0);
}

TEST(PixelOperationsTest, PermuteInPlaceTakesEachByteFromItsMappedChannel) {
    std::uint8_t pixels[8] = {10, 11, 12, 13, 20, 21, 22, 23};
    const std::uint8_t map[4] = {1, 2, 3, 0};
    pixelops::permuteChannels8888({pixels, 1, 2, 8}, {pixels, 1, 2, 8}, map);
    const std::uint8_t expected[8] = {11, 12, 13, 10, 21, 22, 23, 20};
    EXPECT_EQ(std::memcmp(pixels, expected, 8), 0);
}

}  // namespace
}  // namespace teleskiff
