// The texture grid over the framebuffer's tiles: how many, how large, where each one's pixels
// start, and where it is drawn with the correction for one old graphics chip.

#include "RenderScreen.h"
#include "SkiffScreen.h"

#include <gtest/gtest.h>

#include <ostream>

namespace teleskiff {

// Lets gtest print a TileArea in failure messages; gtest finds it beside TileArea in namespace
// teleskiff.
void PrintTo(const TileArea& area, std::ostream* stream) {
    *stream << "(" << area.x << ", " << area.y << ", " << area.width << " x " << area.height << ")";
}

namespace {

// One framebuffer size with its expected grid: the tile counts and the first and last tiles.
struct GridCase {
    const char* name;
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t bytesPerPixel;
    std::uint16_t tilesX;
    std::uint16_t tilesY;
    TileArea firstTile;
    TileArea lastTile;
};

void PrintTo(const GridCase& value, std::ostream* stream) {
    *stream << value.name;
}

class RenderScreenGridTest : public testing::TestWithParam<GridCase> {};

TEST_P(RenderScreenGridTest, TilesCoverTheFramebufferCutAtItsEdges) {
    const GridCase& grid = GetParam();
    SkiffScreen screen;
    ASSERT_TRUE(screen.resizeToWidth(grid.width, grid.height, grid.bytesPerPixel));
    const RenderScreen copy = RenderScreen::copyOf(*screen.screenstruct());

    EXPECT_EQ(copy.tilesx, grid.tilesX);
    EXPECT_EQ(copy.tilesy, grid.tilesY);
    EXPECT_EQ(copy.tile(0), grid.firstTile);
    EXPECT_EQ(copy.tile(copy.tileCount() - 1), grid.lastTile);
    // Inner tiles are whole, the last column and row take what is left.
    EXPECT_EQ(copy.tile(copy.tilesx - 1).width, grid.lastTile.width);
    // Tile tilesx - 1 ends the top row: it is cut in width like the last tile, but it is 128 high
    // because it is not in the last row.
    EXPECT_EQ(copy.tile(copy.tilesx - 1).height, 128u);
    EXPECT_EQ(copy.tile((copy.tilesy - 1) * std::size_t{copy.tilesx}).height, grid.lastTile.height);
    // Row 1, column 1 is whole in every case, since each size has at least two tiles each way.
    EXPECT_EQ(copy.tile(copy.tilesx + 1), (TileArea{128, 128, 128, 128}));
}

// 1000 / 128 rounds up to 8 columns, the last 1000 - 896 = 104 wide, and 700 gives 6 rows, the
// last 60 high; 1920 is 15 whole columns, and 1080 gives 9 rows, the last 56 high.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RenderScreenGridTest,
    testing::Values(GridCase{"Exact1024x768", 1024, 768, 4, 8, 6, {0, 0, 128, 128}, {896, 640, 128, 128}},
                    GridCase{"Cut1000x700", 1000, 700, 4, 8, 6, {0, 0, 128, 128}, {896, 640, 104, 60}},
                    GridCase{"FullHd16Bit", 1920, 1080, 2, 15, 9, {0, 0, 128, 128}, {1792, 1024, 128, 56}}),
    [](const testing::TestParamInfo<GridCase>& info) { return info.param.name; });

TEST(RenderScreen, TilePixelsStartAtTheTilesCornerInTheFramebufferMemory) {
    SkiffScreen screen;
    ASSERT_TRUE(screen.resizeToWidth(1000, 700, 2));
    const RenderScreen copy = RenderScreen::copyOf(*screen.screenstruct());
    // Row 2, column 3.
    const std::size_t index = 2 * std::size_t{copy.tilesx} + 3;
    // Row 2, column 3 starts 256 rows and 384 pixels in, which at 2 bytes per pixel is 256 *
    // bytesperrow + 768 bytes.
    EXPECT_EQ(copy.tilePixels(index), copy.localmemory + 256 * std::size_t{copy.bytesperrow} + 384 * 2);
    EXPECT_EQ(copy.pixelsPerRow(), copy.bytesperrow / 2u);
}

TEST(RenderScreen, RageCorrectionDrawsEveryTileOneRowLowerAndTrimsTheFarEdges) {
    SkiffScreen screen;
    ASSERT_TRUE(screen.resizeToWidth(1024, 768, 4));
    const RenderScreen copy = RenderScreen::copyOf(*screen.screenstruct());
    // With a second argument of 0, a tile is drawn where it lies.
    EXPECT_EQ(copy.drawnTile(0, 0), copy.tile(0));
    // With 1, every tile moves down one row, and tiles in the last column or row lose one pixel of
    // width or height.
    EXPECT_EQ(copy.drawnTile(0, 1), (TileArea{0, 1, 128, 128}));
    EXPECT_EQ(copy.drawnTile(copy.tilesx - 1, 1), (TileArea{896, 1, 127, 128}));
    // The last tile {896, 640, 128, 128} becomes {896, 641, 127, 127}.
    EXPECT_EQ(copy.drawnTile(copy.tileCount() - 1, 1), (TileArea{896, 641, 127, 127}));
}

}  // namespace
}  // namespace teleskiff
