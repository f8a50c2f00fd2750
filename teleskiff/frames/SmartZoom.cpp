/*
 * Computes smart zoom's geometry. setup() decides for each direction whether the window is smaller
 * than the framebuffer, sizes the inner rectangle and fixes the corner points a to d of both
 * meshes. It then hands over to mouseLocationChanged(), which places the inner rectangle's corner
 * e, maps that corner proportionally to the framebuffer pixel shown there, and rebuilds the rest
 * of the mesh through setMesh(). setup() must come first: only it sets the window and framebuffer
 * sizes and the corners that the later steps read.
 */
#include "SmartZoom.h"

#include <algorithm>
#include <cmath>

namespace teleskiff {

namespace {

// The inner rectangle's size in one direction: the window's share of the framebuffer, at least
// the minimum share, of the window.
float zoomedSize(float window, float screen) {
    // For example, a window of 800 over a framebuffer of 1600 has a share of 0.5, which is raised
    // to 0.6, giving 480. A window of 1200 over 1600 gives 0.75, so 900.
    const float share = std::max(window / screen, SmartZoom::minimumShare);
    return std::trunc(share * window);
}

}  // namespace

SmartZoom::Announcement SmartZoom::setup(const Rectangle& window, float screenWidth, float screenHeight,
                                         bool allowed) {
    windowrectangle_ = window;
    screenWidth_ = screenWidth;
    screenHeight_ = screenHeight;
    // The whole framebuffer with no zoom bits is what a disallowed or empty window is left with.
    zoomrectangle_ = {0, 0, screenWidth, screenHeight};
    haszoom_ = 0;
    // An empty window (minimised, no height) has no inner rectangle to place: its sizes would
    // divide zero by zero.
    if (!allowed || windowWidth() < 1 || windowHeight() < 1) return std::nullopt;
    if (windowWidth() < screenWidth) {
        haszoom_ |= zoomsX;
        zoomrectangle_.width = zoomedSize(windowWidth(), screenWidth);
    } else {
        zoomrectangle_.width = windowWidth();
        zoomrectangle_.x = 0;
    }
    if (windowHeight() < screenHeight) {
        haszoom_ |= zoomsY;
        zoomrectangle_.height = zoomedSize(windowHeight(), screenHeight);
    } else {
        zoomrectangle_.height = windowHeight();
        zoomrectangle_.y = 0;
    }
    if (haszoom_ == 0) return std::nullopt;
    window_.a = {0, 0};
    window_.b = {windowWidth(), 0};
    window_.c = {windowWidth(), windowHeight()};
    window_.d = {0, windowHeight()};
    texels_.a = {0, windowHeight()};
    texels_.b = {windowWidth(), windowHeight()};
    texels_.c = {windowWidth(), 0};
    texels_.d = {0, 0};
    return mouseLocationChanged(std::nullopt, false);
}

std::optional<SmartZoom::Mapping> SmartZoom::mouseLocationChanged(const std::optional<Point>& location,
                                                                  bool mousepanning) {
    const Point pointer = location.value_or(Point{});
    const Point before = window_.e;
    const float zw = zoomrectangle_.width;
    const float zh = zoomrectangle_.height;
    // Window coordinates, a pointer outside the window counting at the nearest edge.
    const float cx = std::clamp(pointer.x, 0.0f, windowWidth());
    // The pointer's y counts upwards from the bottom, so it is flipped here to count downwards
    // from the top.
    const float cy = std::clamp(windowHeight() - pointer.y, 0.0f, windowHeight());
    if (!location || !mousepanning) {
        // Centred on the pointer. In a direction without zoom, e stays at 0.
        window_.e.x = (haszoom_ & zoomsX) != 0 ? std::trunc(cx - zw * 0.5f) : 0;
        window_.e.y = (haszoom_ & zoomsY) != 0 ? std::trunc(cy - zh * 0.5f) : 0;
    } else {
        pushAlong(cx, cy);
    }
    // Keeps the inner rectangle inside the window. In a direction without zoom, zw equals the
    // window's size, so the range collapses to 0.
    window_.e.x = std::clamp(window_.e.x, 0.0f, windowWidth() - zw);
    window_.e.y = std::clamp(window_.e.y, 0.0f, windowHeight() - zh);
    // Only a real location can leave nothing to announce; with no location, a mapping always
    // follows.
    if (location && window_.e == before) return std::nullopt;
    const float ex = window_.e.x;
    const float ey = window_.e.y;
    // In a zoomed direction zw is below the window's size, so the divisor is not zero. For
    // example, a window of 800, zw 480, a framebuffer of 1600 and ex 160 give 160 / 320 * 1120 =
    // 560. e at 320 reaches 1120, the framebuffer's right edge.
    zoomrectangle_.x = (haszoom_ & zoomsX) != 0 ? std::trunc(ex / (windowWidth() - zw) * (screenWidth_ - zw)) : 0;
    zoomrectangle_.y = (haszoom_ & zoomsY) != 0 ? std::trunc(ey / (windowHeight() - zh) * (screenHeight_ - zh)) : 0;
    setMesh();
    return mapping();
}

// Panning: the pointer moves freely in the middle part of the inner rectangle; beyond it, the
// rectangle is pushed along so that the pointer sits on the middle part's edge.
void SmartZoom::pushAlong(float cx, float cy) {
    const float zw = zoomrectangle_.width;
    const float zh = zoomrectangle_.height;
    // For example, zw 480 gives ix 96. Moving e.x to cx - 96 puts the pointer on the free band's
    // left edge.
    const float ix = std::trunc(zw * panningMargin);
    const float iy = std::trunc(zh * panningMargin);
    const float left = window_.e.x + ix;
    const float right = window_.e.x + zw - ix;
    const float top = window_.e.y + iy;
    const float bottom = window_.e.y + zh - iy;
    if (cx >= left && cx < right && cy >= top && cy < bottom) return;
    if (cx < left)
        window_.e.x = cx - ix;
    else if (cx >= right)
        window_.e.x = cx - zw + ix;
    if (cy < top)
        window_.e.y = cy - iy;
    else if (cy >= bottom)
        window_.e.y = cy - zh + iy;
}

SmartZoom::Mapping SmartZoom::mapping() const {
    return {window_.e.x, window_.e.y, zoomrectangle_.x, zoomrectangle_.y};
}

void SmartZoom::setMesh() {
    const float width = windowWidth();
    const float height = windowHeight();
    const Rectangle& zoom = zoomrectangle_;
    Mesh& w = window_;
    // f, g and h follow from e and the inner rectangle's size. The eight edge points carry its
    // sides out to the window's edges.
    w.f = {w.e.x + zoom.width, w.e.y};
    w.g = {w.e.x + zoom.width, w.e.y + zoom.height};
    w.h = {w.e.x, w.e.y + zoom.height};
    w.abe = {w.e.x, 0};
    w.abf = {w.f.x, 0};
    w.bcf = {width, w.f.y};
    w.bcg = {width, w.g.y};
    w.cdg = {w.g.x, height};
    w.cdh = {w.h.x, height};
    w.dah = {0, w.h.y};
    w.dae = {0, w.e.y};

    // The overview scales the framebuffer to the window. With a window of 800 and a framebuffer of
    // 1600, sx is 0.5, so zx 560 lands on texel x 280, with y flipped as H - sy * zy.
    const float sx = width / screenWidth_;
    const float sy = height / screenHeight_;
    Mesh& t = texels_;
    t.e = {sx * zoom.x, height - sy * zoom.y};
    t.f = {sx * (zoom.x + zoom.width), height - sy * zoom.y};
    t.g = {sx * (zoom.x + zoom.width), height - sy * (zoom.y + zoom.height)};
    t.h = {sx * zoom.x, height - sy * (zoom.y + zoom.height)};
    t.abe = {t.e.x, t.a.y};
    t.abf = {t.f.x, t.a.y};
    t.bcf = {t.b.x, t.f.y};
    t.bcg = {t.b.x, t.g.y};
    t.cdg = {t.g.x, t.c.y};
    t.cdh = {t.h.x, t.c.y};
    t.dah = {t.a.x, t.h.y};
    t.dae = {t.a.x, t.e.y};
}

}  // namespace teleskiff
