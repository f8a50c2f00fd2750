#pragma once

#include "OneToOneSampler.h"

#include <QRect>

#include <cstddef>
#include <vector>

class QOpenGLFunctions_2_1;

namespace teleskiff {

class RenderedView;
class SmartZoom;
class TileTextures;
struct ContextFeatures;
struct RenderScreen;

// A frame of the tiles scaled to the window: all of them, or only those that changed over what
// the view kept of the last frame. At one window pixel per framebuffer pixel the tiles are
// sampled nearest. Main thread only, inside the view's pass.
class FramePass {
public:
    FramePass(RenderedView& view, const TileTextures& tiles, const RenderScreen& screen, const SmartZoom& zoom,
              const ContextFeatures& features);

    void drawTiles(QOpenGLFunctions_2_1& gl);
    // Tells the view which window pixels it drew.
    void drawChangedTiles(QOpenGLFunctions_2_1& gl, const std::vector<std::size_t>& changedTiles);
    // The pass's sampler goes with the context (forgotten when the context is already gone).
    void deleteSampler();

private:
    QRect drawTile(QOpenGLFunctions_2_1& gl, std::size_t index);
    bool oneToOne() const;
    void beginTiles(QOpenGLFunctions_2_1& gl);
    void endTiles(QOpenGLFunctions_2_1& gl);

    RenderedView& openGLView_;
    const TileTextures& texture_;
    const RenderScreen& screen_;
    const SmartZoom& zoom_;
    const ContextFeatures& features_;
    OneToOneSampler nearest_;
    bool samplerBound_ = false;
};

}  // namespace teleskiff
