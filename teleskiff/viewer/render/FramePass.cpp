#include "FramePass.h"

#include "ContextFeatures.h"
#include "RenderScreen.h"
#include "RenderedView.h"
#include "SmartZoom.h"
#include "TexturedQuad.h"
#include "TileTextures.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>

#include <cmath>

namespace teleskiff {

FramePass::FramePass(RenderedView& view, const TileTextures& tiles, const RenderScreen& screen,
                     const SmartZoom& zoom, const ContextFeatures& features)
    : openGLView_(view), texture_(tiles), screen_(screen), zoom_(zoom), features_(features) {}

void FramePass::drawTiles(QOpenGLFunctions_2_1& gl) {
    beginTiles(gl);
    for (std::size_t index = 0; index < texture_.size(); ++index) drawTile(gl, index);
    endTiles(gl);
}

bool FramePass::oneToOne() const {
    return features_.ragebug == 0 && zoom_.windowrectangle().width == static_cast<float>(screen_.width) &&
           zoom_.windowrectangle().height == static_cast<float>(screen_.height);
}

// One window pixel per framebuffer pixel: the tiles are sampled nearest and their colour taken as
// it is (the current colour is white, so modulating by it changes nothing), which a software
// rasteriser draws at a fraction of the cost of filtering and multiplying. Scaled frames keep
// the textures' smoothing.
void FramePass::beginTiles(QOpenGLFunctions_2_1& gl) {
    texture_.useProgram(gl);
    QOpenGLContext* context = openGLView_.context();
    samplerBound_ = context != nullptr && oneToOne() && nearest_.bind(*context);
    if (samplerBound_) gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

void FramePass::endTiles(QOpenGLFunctions_2_1& gl) {
    if (samplerBound_) {
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        nearest_.release(*openGLView_.context());
    }
    samplerBound_ = false;
    texture_.releaseProgram(gl);
}

void FramePass::deleteSampler() {
    QOpenGLContext* context = openGLView_.context();
    if (context != nullptr && QOpenGLContext::currentContext() == context)
        nearest_.deleteSampler(*context);
    else
        nearest_.forget();
}

// Each tile's quad covers exactly its own window pixels, scaled or not, so drawing it alone over
// the last frame gives what drawing every tile would.
void FramePass::drawChangedTiles(QOpenGLFunctions_2_1& gl, const std::vector<std::size_t>& changedTiles) {
    if (changedTiles.empty()) return;
    beginTiles(gl);
    QRect drawn;
    for (const std::size_t index : changedTiles) {
        if (index < texture_.size()) drawn |= drawTile(gl, index);
    }
    endTiles(gl);
    openGLView_.frameDrawn(drawn);
}

// The tile's quad at the window's scale; returns the window pixels it covers, whole pixels
// around it.
QRect FramePass::drawTile(QOpenGLFunctions_2_1& gl, std::size_t index) {
    const float scaleX = zoom_.windowrectangle().width / static_cast<float>(screen_.width);
    const float scaleY = zoom_.windowrectangle().height / static_cast<float>(screen_.height);
    const TileArea area = screen_.drawnTile(index, features_.ragebug);
    const auto x0 = static_cast<float>(area.x);
    const auto y0 = static_cast<float>(area.y);
    const auto u = static_cast<float>(area.width);
    const auto v = static_cast<float>(area.height);
    const float left = x0 * scaleX;
    const float top = y0 * scaleY;
    const float right = (x0 + u) * scaleX;
    const float bottom = (y0 + v) * scaleY;
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture_[index]);
    texturedQuad(gl, left, top, right, bottom, u, v);
    const int pixelLeft = static_cast<int>(std::floor(left));
    const int pixelTop = static_cast<int>(std::floor(top));
    return QRect(pixelLeft, pixelTop, static_cast<int>(std::ceil(right)) - pixelLeft,
                 static_cast<int>(std::ceil(bottom)) - pixelTop);
}

}  // namespace teleskiff
