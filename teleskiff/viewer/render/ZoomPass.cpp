/*
 * Draws the smart zoom's picture from SmartZoom's geometry and the tile textures. beginOverview
 * and endOverview bracket tile drawing into an off-screen texture of the window's size.
 * drawZoomedTiles puts the tiles under the zoom rectangle into the window pixel for pixel.
 * drawBorder maps overview texels onto the mesh around them, flat or in perspective, and
 * drawPassepartout can darken that border. The overview's framebuffer object and texture are
 * created on demand and live until deleteZoomFramebuffer.
 */
#include "ZoomPass.h"

#include "ContextFeatures.h"
#include "RenderScreen.h"
#include "RenderedView.h"
#include "SmartZoom.h"
#include "TexturedQuad.h"
#include "TileTextures.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_1>

#include <array>
#include <cmath>

namespace teleskiff {

namespace {

// Smart zoom's border: pieces of the mesh, each point drawn at its window place with the overview
// texel of the same letters.
using MeshPoint = SmartZoom::Point SmartZoom::Mesh::*;
using MeshQuad = std::array<MeshPoint, 4>;
using Mesh = SmartZoom::Mesh;

// The flat border: strips left and right, strips above and below, or eight pieces all round.
constexpr std::array<MeshQuad, 2> sideStrips{{{&Mesh::a, &Mesh::abe, &Mesh::cdh, &Mesh::d},
                                              {&Mesh::abf, &Mesh::b, &Mesh::c, &Mesh::cdg}}};
// drawFlatBorder uses these when only y zooms, sideStrips when only x zooms, and surroundingPieces
// otherwise.
constexpr std::array<MeshQuad, 2> topAndBottomStrips{{{&Mesh::dae, &Mesh::a, &Mesh::b, &Mesh::bcf},
                                                      {&Mesh::bcg, &Mesh::c, &Mesh::d, &Mesh::dah}}};
constexpr std::array<MeshQuad, 8> surroundingPieces{{{&Mesh::a, &Mesh::abe, &Mesh::e, &Mesh::dae},
                                                     {&Mesh::abe, &Mesh::abf, &Mesh::f, &Mesh::e},
                                                     {&Mesh::abf, &Mesh::b, &Mesh::bcf, &Mesh::f},
                                                     {&Mesh::f, &Mesh::bcf, &Mesh::bcg, &Mesh::g},
                                                     {&Mesh::g, &Mesh::bcg, &Mesh::c, &Mesh::cdg},
                                                     {&Mesh::h, &Mesh::g, &Mesh::cdg, &Mesh::cdh},
                                                     {&Mesh::dah, &Mesh::h, &Mesh::cdh, &Mesh::d},
                                                     {&Mesh::dae, &Mesh::e, &Mesh::h, &Mesh::dah}}};
// The perspective frame and the passepartout: top, right, bottom and left, outer corners first.
constexpr std::array<MeshQuad, 4> trapezoids{{{&Mesh::a, &Mesh::b, &Mesh::f, &Mesh::e},
                                              {&Mesh::b, &Mesh::c, &Mesh::g, &Mesh::f},
                                              {&Mesh::c, &Mesh::d, &Mesh::h, &Mesh::g},
                                              {&Mesh::d, &Mesh::a, &Mesh::e, &Mesh::h}}};

// The passepartout darkens the border towards the window's edges.
constexpr float passepartoutOuterAlpha = 0.5f;
constexpr float passepartoutInnerAlpha = 0.2f;

SmartZoom::Point midpoint(SmartZoom::Point from, SmartZoom::Point to) {
    return {(from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f};
}

// Truncates toward zero, so (12.7, 3.2) becomes (12, 3). Only the perspective border uses it; the
// flat border passes texels as they are.
SmartZoom::Point wholeTexel(SmartZoom::Point texel) {
    return {std::trunc(texel.x), std::trunc(texel.y)};
}

// The texture coordinate must come first: glVertex emits a vertex with the current coordinate, so
// the reverse order would give each vertex the previous one's texel.
void meshVertex(QOpenGLFunctions_2_1& gl, SmartZoom::Point window, SmartZoom::Point texel) {
    gl.glTexCoord2f(texel.x, texel.y);
    gl.glVertex2f(window.x, window.y);
}

// A trapezoid as eight triangles around its centre: each side split at its midpoint, both halves
// joined to the centre. Texels as whole numbers.
void perspectiveTrapezoid(QOpenGLFunctions_2_1& gl, const SmartZoom& zoom, const MeshQuad& corners) {
    // The centre is the average of the four corners, 0.25 each. Window corners (0,0), (100,0),
    // (80,20), (20,20) give centre (50,10).
    std::array<SmartZoom::Point, 4> window{};
    std::array<SmartZoom::Point, 4> texel{};
    SmartZoom::Point windowCentre;
    SmartZoom::Point texelCentre;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        window[k] = zoom.windowPoints().*corners[k];
        texel[k] = zoom.texelPoints().*corners[k];
        windowCentre = {windowCentre.x + window[k].x * 0.25f, windowCentre.y + window[k].y * 0.25f};
        texelCentre = {texelCentre.x + texel[k].x * 0.25f, texelCentre.y + texel[k].y * 0.25f};
    }
    // Each side gives two triangles: corner, midpoint, centre, then midpoint, next corner, centre.
    // This spreads the texture interpolation over eight pieces instead of a quad's two.
    gl.glBegin(GL_TRIANGLES);
    for (std::size_t k = 0; k < corners.size(); ++k) {
        // Wraps the last side from corner 3 back to corner 0.
        const std::size_t next = (k + 1) % corners.size();
        const SmartZoom::Point windowMiddle = midpoint(window[k], window[next]);
        const SmartZoom::Point texelMiddle = midpoint(texel[k], texel[next]);
        meshVertex(gl, window[k], wholeTexel(texel[k]));
        meshVertex(gl, windowMiddle, wholeTexel(texelMiddle));
        meshVertex(gl, windowCentre, wholeTexel(texelCentre));
        meshVertex(gl, windowMiddle, wholeTexel(texelMiddle));
        meshVertex(gl, window[next], wholeTexel(texel[next]));
        meshVertex(gl, windowCentre, wholeTexel(texelCentre));
    }
    gl.glEnd();
}

template <std::size_t count>
void flatPieces(QOpenGLFunctions_2_1& gl, const SmartZoom& zoom, const std::array<MeshQuad, count>& pieces) {
    // One glBegin serves all pieces, because GL_QUADS takes every four vertices as a separate
    // quad.
    gl.glBegin(GL_QUADS);
    for (const MeshQuad& piece : pieces)
        for (const MeshPoint corner : piece) meshVertex(gl, zoom.windowPoints().*corner, zoom.texelPoints().*corner);
    gl.glEnd();
}

// The comparisons are strict, so a tile that only touches the zoom edge is skipped. A tile
// spanning x 0..128 with zoom.x 128 gives 128 > 128, which is false.
bool intersect(const TileArea& tile, const SmartZoom::Rectangle& zoom) {
    const auto x0 = static_cast<float>(tile.x);
    const auto y0 = static_cast<float>(tile.y);
    return x0 < zoom.x + zoom.width && x0 + static_cast<float>(tile.width) > zoom.x && y0 < zoom.y + zoom.height &&
           y0 + static_cast<float>(tile.height) > zoom.y;
}

}  // namespace

ZoomPass::ZoomPass(RenderedView& view, const TileTextures& tiles, const RenderScreen& screen, const SmartZoom& zoom,
                   const ContextFeatures& features)
    : openGLView_(view), texture_(tiles), screen_(screen), zoom_(zoom), features_(features) {}

// The tiles of this frame go into the overview: a texture of the window's size, drawn with the
// window's projection. A target that cannot be completed is dropped: this frame draws its tiles
// into the window instead, and the next zoom frame tries again.
void ZoomPass::beginOverview(QOpenGLFunctions_2_1& gl) {
    // Sizes are the window rectangle's floats truncated. An existing target is only rebound, not
    // resized, so the texture keeps the size of the frame that created it.
    const auto width = static_cast<GLsizei>(zoom_.windowrectangle().width);
    const auto height = static_cast<GLsizei>(zoom_.windowrectangle().height);
    if (fbo_ == 0)
        createOverviewTarget(gl, width, height);
    else
        QOpenGLContext::currentContext()->functions()->glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Saving the viewport bit lets endOverview's glPopAttrib restore the window's viewport, so the
    // two calls must pair.
    gl.glPushAttrib(GL_VIEWPORT_BIT);
    gl.glViewport(0, 0, width, height);
}

void ZoomPass::createOverviewTarget(QOpenGLFunctions_2_1& gl, GLsizei width, GLsizei height) {
    QOpenGLFunctions& framebuffers = *QOpenGLContext::currentContext()->functions();
    // Framebuffer calls go through the current context's QOpenGLFunctions, texture calls through
    // the 2.1 functions.
    framebuffers.glGenFramebuffers(1, &fbo_);
    framebuffers.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl.glGenTextures(1, &fborenderbuffer_);
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, fborenderbuffer_);
    gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Null data allocates storage only; the pixels come from the tiles drawn while this
    // framebuffer is bound.
    gl.glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    framebuffers.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE_ARB,
                                        fborenderbuffer_, 0);
    // When incomplete, deleteZoomFramebuffer leaves fbo_ at 0, which beginOverview's check treats
    // as no target on the next zoom frame.
    if (framebuffers.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return;
    deleteZoomFramebuffer(gl);
    framebuffers.glBindFramebuffer(GL_FRAMEBUFFER, openGLView_.defaultFramebufferObject());
}

// Back to the view's own frame buffer (not 0 on every kind of view).
void ZoomPass::endOverview(QOpenGLFunctions_2_1& gl) {
    gl.glPopAttrib();
    QOpenGLContext::currentContext()->functions()->glBindFramebuffer(
        GL_FRAMEBUFFER, openGLView_.defaultFramebufferObject());
}

// The tiles under the zoom rectangle, one window pixel per framebuffer pixel in a zoomed
// direction, scaled in the other. What reaches beyond the inner rectangle the border covers.
void ZoomPass::drawZoomedTiles(QOpenGLFunctions_2_1& gl) {
    const SmartZoom::Rectangle& zoom = zoom_.zoomrectangle();
    const SmartZoom::Point& e = zoom_.ew();
    const bool zoomsX = (zoom_.haszoom() & SmartZoom::zoomsX) != 0;
    const bool zoomsY = (zoom_.haszoom() & SmartZoom::zoomsY) != 0;
    // In a direction without zoom, tiles are simply scaled. A window width of 800 over a
    // framebuffer of 1600 gives 0.5, so a tile at x 256 lands at window x 128.
    const float scaleX = zoom_.windowrectangle().width / static_cast<float>(screen_.width);
    const float scaleY = zoom_.windowrectangle().height / static_cast<float>(screen_.height);
    texture_.useProgram(gl);
    for (std::size_t index = 0; index < texture_.size(); ++index) {
        const TileArea area = screen_.drawnTile(index, features_.ragebug);
        if (!intersect(area, zoom)) continue;
        const auto x0 = static_cast<float>(area.x);
        const auto y0 = static_cast<float>(area.y);
        const auto u = static_cast<float>(area.width);
        const auto v = static_cast<float>(area.height);
        // With x zoomed, a tile spanning 256..384 with zoom.x 300 and e.x 40 gives left -4 and
        // right 124. Framebuffer column 300 lands at window x 40, one pixel to one.
        const float left = zoomsX ? x0 - zoom.x + e.x : x0 * scaleX;
        const float right = zoomsX ? e.x + (x0 + u - zoom.x) : (x0 + u) * scaleX;
        const float top = zoomsY ? y0 - zoom.y + e.y : y0 * scaleY;
        const float bottom = zoomsY ? e.y + (y0 + v - zoom.y) : (y0 + v) * scaleY;
        gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture_[index]);
        // u and v are the tile's width and height, which is the rectangle texture's full extent in
        // texels.
        texturedQuad(gl, left, top, right, bottom, u, v);
    }
    texture_.releaseProgram(gl);
}

void ZoomPass::drawBorder(QOpenGLFunctions_2_1& gl, bool perspective) {
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, fborenderbuffer_);
    if (perspective)
        drawPerspectiveBorder(gl);
    else
        drawFlatBorder(gl);
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
}

void ZoomPass::drawFlatBorder(QOpenGLFunctions_2_1& gl) {
    // haszoom is a bit set: exactly zoomsX gives side strips, exactly zoomsY top and bottom
    // strips, and any other value, such as both bits, gives eight pieces.
    switch (zoom_.haszoom()) {
        case SmartZoom::zoomsX:
            flatPieces(gl, zoom_, sideStrips);
            break;
        case SmartZoom::zoomsY:
            flatPieces(gl, zoom_, topAndBottomStrips);
            break;
        default:
            flatPieces(gl, zoom_, surroundingPieces);
            break;
    }
}

void ZoomPass::drawPerspectiveBorder(QOpenGLFunctions_2_1& gl) {
    for (const MeshQuad& trapezoid : trapezoids) perspectiveTrapezoid(gl, zoom_, trapezoid);
}

// Black over the border, more opaque at the window's edges than at the inner rectangle.
void ZoomPass::drawPassepartout(QOpenGLFunctions_2_1& gl) {
    // Current colour, enables and blending are saved and restored, so untextured drawing and the
    // blend set here do not carry into later drawing.
    gl.glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    gl.glDisable(GL_TEXTURE_RECTANGLE_ARB);
    gl.glShadeModel(GL_SMOOTH);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glBegin(GL_QUADS);
    for (const MeshQuad& trapezoid : trapezoids) {
        for (std::size_t k = 0; k < trapezoid.size(); ++k) {
            const SmartZoom::Point corner = zoom_.windowPoints().*trapezoid[k];
            // The first two corners of each trapezoid are outer and take 0.5, the last two take
            // 0.2, and smooth shading blends between them.
            gl.glColor4f(0, 0, 0, k < 2 ? passepartoutOuterAlpha : passepartoutInnerAlpha);
            gl.glVertex2f(corner.x, corner.y);
        }
    }
    gl.glEnd();
    gl.glPopAttrib();
}

void ZoomPass::deleteZoomFramebuffer(QOpenGLFunctions_2_1& gl) {
    // Only names that exist are deleted, then both are zeroed, so a second call deletes nothing.
    // It needs a current context.
    if (fbo_ != 0) QOpenGLContext::currentContext()->functions()->glDeleteFramebuffers(1, &fbo_);
    if (fborenderbuffer_ != 0) gl.glDeleteTextures(1, &fborenderbuffer_);
    fbo_ = 0;
    fborenderbuffer_ = 0;
}

}  // namespace teleskiff
