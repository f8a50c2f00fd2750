/*
 * Takes a snapshot of the live framebuffer record's geometry and memory pointers under its
 * screenlock, then turns tile indices into pixel rectangles and memory addresses from that
 * snapshot alone. tile() does the index arithmetic; drawnTile() and tilePixels() both start from
 * its result.
 */
#include "RenderScreen.h"

#include <mutex>

namespace teleskiff {

RenderScreen RenderScreen::copyOf(skiffscreen& live) {
    const std::lock_guard geometry(live.screenlock);
    RenderScreen copy;
    copy.width = live.width;
    copy.height = live.height;
    copy.bytesperrow = live.bytesperrow;
    copy.bytesperpixel = live.bytesperpixel;
    copy.tilesx = live.tilesx;
    copy.tilesy = live.tilesy;
    copy.localmemory = live.localmemory;
    copy.tilehaschanged = live.tilehaschanged;
    return copy;
}

TileArea RenderScreen::tile(std::size_t index) const {
    const auto column = static_cast<std::uint32_t>(index % tilesx);
    const auto row = static_cast<std::uint32_t>(index / tilesx);
    TileArea area{column * tileSize, row * tileSize, tileSize, tileSize};
    // Only the last column and row are cut. For example, width 300 with tilesx 3 puts column 2 at
    // x 256, so its width is 300 - 256 = 44.
    if (column + 1 == tilesx) area.width = width - area.x;
    if (row + 1 == tilesy) area.height = height - area.y;
    return area;
}

TileArea RenderScreen::drawnTile(std::size_t index, std::uint16_t ragebug) const {
    TileArea area = tile(index);
    const auto column = static_cast<std::uint32_t>(index % tilesx);
    const auto row = static_cast<std::uint32_t>(index / tilesx);
    area.y += ragebug;
    if (column + 1 == tilesx) area.width -= ragebug;
    if (row + 1 == tilesy) area.height -= ragebug;
    return area;
}

const std::uint8_t* RenderScreen::tilePixels(std::size_t index) const {
    const TileArea area = tile(index);
    // For example, with tilesx 3, index 4 is column 1 and row 1. It starts at byte 128 *
    // bytesperrow + 128 * bytesperpixel, computed in size_t.
    return localmemory + std::size_t{area.y} * bytesperrow + std::size_t{area.x} * bytesperpixel;
}

}  // namespace teleskiff
