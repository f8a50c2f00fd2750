/*
 * Writes framebuffer pixels and change flags as the read loop does. fill and fillWith hold
 * tilelock while they write pixels and mark tiles, then set screenhaschanged. endMessage clears
 * updateinprogress and posts the update notification only when notifyofscreenchanges was set.
 */
#include "ReadLoopWriter.h"

#include "RenderScreen.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace teleskiff {

void ReadLoopWriter::fill(const TileArea& area, std::uint32_t pixel) {
    skiffscreen& record = *screen_.screenstruct();
    const std::lock_guard tiles(record.tilelock);
    // The rectangle is cut at the framebuffer's edges: x 250 with width 100 on a 300-wide
    // framebuffer ends at 300. A rectangle that starts at or past an edge writes nothing.
    const std::uint32_t right = std::min<std::uint32_t>(area.x + area.width, record.width);
    const std::uint32_t bottom = std::min<std::uint32_t>(area.y + area.height, record.height);
    if (area.x >= right || area.y >= bottom) return;
    const std::size_t size = record.bytesperpixel;
    // For 2-byte pixels only the low 16 bits of the value are copied.
    const std::uint16_t narrow = static_cast<std::uint16_t>(pixel);
    const void* value = size == 2 ? static_cast<const void*>(&narrow) : static_cast<const void*>(&pixel);
    for (std::uint32_t y = area.y; y < bottom; ++y) {
        // Rows start bytesperrow bytes apart, not width times the pixel size.
        std::uint8_t* row = record.localmemory + std::size_t{y} * record.bytesperrow;
        for (std::uint32_t x = area.x; x < right; ++x) std::memcpy(row + x * size, value, size);
    }
    constexpr std::uint32_t tile = RenderScreen::tileSize;
    // Marks every tile the cut rectangle touches: {140, 10, 20, 20} with tiles of 128 covers row 0
    // and column 1 only, so only tile 1 is marked.
    for (std::uint32_t row = area.y / tile; row <= (bottom - 1) / tile; ++row)
        for (std::uint32_t column = area.x / tile; column <= (right - 1) / tile; ++column)
            record.tilehaschanged[row * record.tilesx + column].store(1);
    record.screenhaschanged.store(1);
}

void ReadLoopWriter::fillWith(const std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>& pixelAt) {
    skiffscreen& record = *screen_.screenstruct();
    const std::lock_guard tiles(record.tilelock);
    const std::size_t size = record.bytesperpixel;
    for (std::uint32_t y = 0; y < record.height; ++y) {
        std::uint8_t* row = record.localmemory + std::size_t{y} * record.bytesperrow;
        for (std::uint32_t x = 0; x < record.width; ++x) {
            const std::uint32_t pixel = pixelAt(x, y);
            const auto narrow = static_cast<std::uint16_t>(pixel);
            std::memcpy(row + x * size, size == 2 ? static_cast<const void*>(&narrow) : &pixel, size);
        }
    }
    for (std::size_t tile = 0; tile < std::size_t{record.tilesx} * record.tilesy; ++tile)
        record.tilehaschanged[tile].store(1);
    record.screenhaschanged.store(1);
}

void ReadLoopWriter::beginUpdate() {
    screen_.screenstruct()->updateinprogress.store(1);
}

bool ReadLoopWriter::endMessage() {
    screen_.screenstruct()->updateinprogress.store(0);
    // exchange clears the request, so later messages post nothing until it is set again.
    if (screen_.screenstruct()->notifyofscreenchanges.exchange(0) == 0) return false;
    screen_.updateNotification();
    return true;
}

bool ReadLoopWriter::message(const TileArea& area, std::uint32_t pixel) {
    fill(area, pixel);
    return endMessage();
}

}  // namespace teleskiff
