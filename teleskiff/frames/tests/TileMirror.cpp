/*
 * Keeps an in-memory copy of the framebuffer standing in for a renderer's textures. setupTextures
 * copies the whole framebuffer under the screen and tile locks and marks every tile as not yet
 * uploaded. uploadTile then writes one tile's rows into the copy and marks that tile. drawFrame
 * records each frame and, once per build, whether every tile had arrived. showsFramebuffer
 * compares the copy row by row with the live framebuffer; uploads made while the textures are not
 * built are ignored.
 */
#include "TileMirror.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace teleskiff {

void TileMirror::removeTextures() {
    built_ = false;
    pixels_.clear();
    uploaded_.clear();
}

void TileMirror::setupTextures() {
    // Clearing first means the early return for a missing screen leaves the mirror unbuilt and
    // empty, not holding a stale grid.
    removeTextures();
    skiffscreen* live = cycle_->screen();
    if (live == nullptr) return;
    // Taken in the same order as in showsFramebuffer, screenlock before tilelock.
    const std::lock_guard geometry(live->screenlock);
    const std::lock_guard tiles(live->tilelock);
    geometry_ = cycle_->renderScreen();
    // Copies whole rows, padding included: for example, 768 rows of 4096 bytes gives 3,145,728
    // bytes.
    pixels_.assign(geometry_.localmemory,
                   geometry_.localmemory + std::size_t{geometry_.height} * geometry_.bytesperrow);
    uploaded_.assign(geometry_.tileCount(), false);
    built_ = true;
    drawnSinceBuilt_ = false;
}

void TileMirror::uploadTile(std::size_t index, const TileArea& area, const std::uint8_t* pixels) {
    if (!built_) return;
    const std::size_t rowBytes = std::size_t{area.width} * geometry_.bytesperpixel;
    for (std::uint32_t row = 0; row < area.height; ++row) {
        const std::size_t offset =
            (std::size_t{area.y} + row) * geometry_.bytesperrow + std::size_t{area.x} * geometry_.bytesperpixel;
        // Source rows are spaced by the framebuffer's bytesperrow, not by the tile width. For a
        // tile at x=64, y=32 with 4 bytes per pixel and 4096 bytes per row, row 0 lands at offset
        // 32*4096+64*4 = 131,328.
        std::memcpy(pixels_.data() + offset, pixels + std::size_t{row} * geometry_.bytesperrow, rowBytes);
    }
    uploaded_[index] = true;
}

void TileMirror::drawFrame(const std::vector<std::size_t>& changedTiles, bool everything) {
    ++framesDrawn_;
    lastChangedTiles_ = changedTiles;
    lastEverything_ = everything;
    // Only the first draw after each build counts a grid, so repeated frames on one grid add
    // nothing.
    if (built_ && !drawnSinceBuilt_) {
        drawnSinceBuilt_ = true;
        ++gridsDrawn_;
        if (everyTileUploadedSinceBuilt()) ++gridsWhoseFirstFrameHadEveryTile_;
    }
}

bool TileMirror::showsFramebuffer(skiffscreen& live) const {
    const std::lock_guard geometry(live.screenlock);
    const std::lock_guard tiles(live.tilelock);
    // A framebuffer at another address counts as not shown, even if its bytes match.
    if (!built_ || live.localmemory != geometry_.localmemory) return false;
    // Only width*bytesperpixel bytes per row are compared, so padding past the visible width is
    // ignored.
    const std::size_t rowBytes = std::size_t{geometry_.width} * geometry_.bytesperpixel;
    for (std::size_t row = 0; row < geometry_.height; ++row) {
        const std::size_t offset = row * geometry_.bytesperrow;
        if (std::memcmp(pixels_.data() + offset, live.localmemory + offset, rowBytes) != 0) return false;
    }
    return true;
}

bool TileMirror::everyTileUploadedSinceBuilt() const {
    // A built grid with no tiles gives true.
    return built_ && std::all_of(uploaded_.begin(), uploaded_.end(), [](bool uploaded) { return uploaded; });
}

}  // namespace teleskiff
