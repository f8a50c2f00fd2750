#pragma once

#include <QtGui/qopengl.h>

class QOpenGLFunctions_2_1;

namespace teleskiff {

class RenderedView;
class SmartZoom;
class TileTextures;
struct ContextFeatures;
struct RenderScreen;

// A smart-zoom frame: the tiles drawn into an overview of the window's size in a frame-buffer
// object, the tiles under the zoom rectangle pixel for pixel in the inner rectangle, and the
// overview squeezed into the border around it, flat or in perspective, under an optional
// passepartout. Main thread only, inside the view's pass.
class ZoomPass {
public:
    ZoomPass(RenderedView& view, const TileTextures& tiles, const RenderScreen& screen, const SmartZoom& zoom,
             const ContextFeatures& features);

    // Between the two, tiles are drawn into the overview.
    void beginOverview(QOpenGLFunctions_2_1& gl);
    void endOverview(QOpenGLFunctions_2_1& gl);
    void drawZoomedTiles(QOpenGLFunctions_2_1& gl);
    void drawBorder(QOpenGLFunctions_2_1& gl, bool perspective);
    void drawPassepartout(QOpenGLFunctions_2_1& gl);
    // The overview goes with every change of the window's size or of the tile grid.
    void deleteZoomFramebuffer(QOpenGLFunctions_2_1& gl);

    // The frame-buffer object holding the overview and its texture (0 while there is none).
    GLuint overviewFramebuffer() const { return fbo_; }
    GLuint overviewTexture() const { return fborenderbuffer_; }

private:
    void createOverviewTarget(QOpenGLFunctions_2_1& gl, GLsizei width, GLsizei height);
    void drawFlatBorder(QOpenGLFunctions_2_1& gl);
    void drawPerspectiveBorder(QOpenGLFunctions_2_1& gl);

    RenderedView& openGLView_;
    const TileTextures& texture_;
    const RenderScreen& screen_;
    const SmartZoom& zoom_;
    const ContextFeatures& features_;
    GLuint fbo_ = 0;
    GLuint fborenderbuffer_ = 0;
};

}  // namespace teleskiff
