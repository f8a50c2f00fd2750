#pragma once

#include "SkiffScreen.h"
#include "TileArea.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace teleskiff {

// The renderer's copy of the framebuffer's geometry and pointers (its `renderscreen`), taken
// when the renderer is made and after every resize. Between two resizes the live record keeps
// these values, so frames read them here without a lock; the locks and flags stay the live
// record's.
struct RenderScreen {
    static constexpr std::uint32_t tileSize = 128;

    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t bytesperrow = 0;
    std::uint8_t bytesperpixel = 0;
    std::uint16_t tilesx = 0;
    std::uint16_t tilesy = 0;
    std::uint8_t* localmemory = nullptr;
    std::atomic<std::uint8_t>* tilehaschanged = nullptr;

    // Copies the live record under its screenlock.
    static RenderScreen copyOf(skiffscreen& live);

    std::size_t tileCount() const { return std::size_t{tilesx} * tilesy; }
    // The tile with this index (rows top to bottom, tiles left to right) as uploaded: 128 x 128,
    // cut by the framebuffer's right and bottom edges.
    TileArea tile(std::size_t index) const;
    // The same tile as drawn: with `ragebug` 1 it starts one row lower and loses a column at the
    // right edge and a row at the bottom edge of the framebuffer.
    TileArea drawnTile(std::size_t index, std::uint16_t ragebug) const;
    // The tile's first pixel in the framebuffer memory.
    const std::uint8_t* tilePixels(std::size_t index) const;
    // The pixels of a row of the framebuffer, as OpenGL's unpack row length counts them.
    std::uint32_t pixelsPerRow() const { return bytesperpixel == 0 ? 0 : bytesperrow / bytesperpixel; }
};

}  // namespace teleskiff
