#pragma once

#include "FrameCycle.h"
#include "FrameTarget.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace teleskiff {

// A frame target that keeps its textures in memory: built from the whole framebuffer under both
// locks, as the renderer defines its texture grid, then changed tile by tile by the uploads. The
// mirror then shows what a renderer would have on screen.
class TileMirror : public FrameTarget {
public:
    // The cycle whose framebuffer copy the textures are built from.
    void attach(const FrameCycle& cycle) { cycle_ = &cycle; }

    bool openGLHasBeenSetUp() const override { return true; }
    void removeTextures() override;
    void setupTextures() override;
    void screenDidChangeSize() override {}
    void beginFrame() override { ++framesBegun_; }
    void uploadTile(std::size_t index, const TileArea& area, const std::uint8_t* pixels) override;
    void drawFrame(const std::vector<std::size_t>& changedTiles, bool everything) override;
    bool overlayShown() const override { return false; }
    void frameShown() override {}

    // Whether the textures hold exactly the framebuffer's pixels (read under its locks).
    bool showsFramebuffer(skiffscreen& live) const;
    // Since the textures were last built, every tile has been uploaded at least once.
    bool everyTileUploadedSinceBuilt() const;
    bool hasTextures() const { return built_; }
    // Texture grids that have drawn a frame (readable from any thread), and those whose first
    // frame had every tile uploaded.
    int gridsDrawn() const { return gridsDrawn_.load(); }
    int gridsWhoseFirstFrameHadEveryTile() const { return gridsWhoseFirstFrameHadEveryTile_; }
    // Frames that drew (graphics touched), and what the last one drew.
    int framesDrawn() const { return framesDrawn_; }
    const std::vector<std::size_t>& lastChangedTiles() const { return lastChangedTiles_; }
    bool lastFrameDrewEverything() const { return lastEverything_; }
    int framesBegun() const { return framesBegun_; }

private:
    const FrameCycle* cycle_ = nullptr;
    bool built_ = false;
    RenderScreen geometry_;
    std::vector<std::uint8_t> pixels_;
    std::vector<bool> uploaded_;
    bool drawnSinceBuilt_ = false;
    std::atomic<int> gridsDrawn_{0};
    int gridsWhoseFirstFrameHadEveryTile_ = 0;
    int framesDrawn_ = 0;
    int framesBegun_ = 0;
    std::vector<std::size_t> lastChangedTiles_;
    bool lastEverything_ = false;
};

}  // namespace teleskiff
