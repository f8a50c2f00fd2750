#pragma once

#include <cstdint>
#include <optional>

namespace teleskiff {

// Smart zoom's geometry, with no graphics: whether the window shows a zoom, which part of the
// framebuffer its inner rectangle shows pixel for pixel, and the mesh of window points and
// overview texels the border is drawn with. All in 32-bit floats, window coordinates with the
// origin at the top left and y downwards.
//
// The inner rectangle takes the same share of the window as the window takes of the framebuffer,
// but at least `minimumShare`, in each direction in which the window is smaller than the
// framebuffer; it follows the pointer, centred on it or pushed along by it (panning).
//
// The overview is the whole framebuffer drawn into a texture of the window's size with the
// window's projection, so window point (x, y) of the overview is texel (x, H - y).
class SmartZoom {
public:
    struct Point {
        float x = 0;
        float y = 0;
        bool operator==(const Point&) const = default;
    };

    struct Rectangle {
        float x = 0;
        float y = 0;
        float width = 0;
        float height = 0;
        bool operator==(const Rectangle&) const = default;
    };

    // What the renderer announces while a zoom is shown: the inner rectangle's top-left corner
    // in the window, and the framebuffer pixel shown there.
    struct Mapping {
        float ex = 0;
        float ey = 0;
        float zx = 0;
        float zy = 0;
        bool operator==(const Mapping&) const = default;
    };

    // Nothing: no zoom is shown (announced as no user info).
    using Announcement = std::optional<Mapping>;

    // The corners of the window (a, b, c, d), of the inner rectangle (e, f, g, h), and the points
    // where the inner rectangle's edges, carried on, meet the window's edges.
    struct Mesh {
        Point a, b, c, d;
        Point e, f, g, h;
        Point abe, abf, bcf, bcg, cdg, cdh, dah, dae;
    };

    // Bits of haszoom().
    static constexpr std::int32_t zoomsX = 1;
    static constexpr std::int32_t zoomsY = 2;

    static constexpr float minimumShare = 0.6f;
    // With panning, the pointer moves freely in the inner rectangle but for this share of its
    // size at each edge.
    static constexpr float panningMargin = 0.2f;

    // Recomputes the zoom for a window (the context's viewport) over a framebuffer; `allowed`:
    // the preference is on, frame-buffer objects exist and the window has the focus. Places the
    // inner rectangle as for a pointer at the window's bottom-left corner and returns what to
    // announce, which is always something to announce.
    Announcement setup(const Rectangle& window, float screenWidth, float screenHeight, bool allowed);

    // The pointer is at `location` in the window, origin at the bottom left and y upwards (none:
    // place the rectangle afresh). Returns the new mapping to announce, or nothing when a
    // location left the inner rectangle where it was.
    std::optional<Mapping> mouseLocationChanged(const std::optional<Point>& location, bool mousepanning);

    std::int32_t haszoom() const { return haszoom_; }
    const Rectangle& windowrectangle() const { return windowrectangle_; }
    // zx, zy, zw, zh: in a zoomed direction the framebuffer part shown pixel for pixel; in a
    // direction without zoom, origin 0 and the window's size.
    const Rectangle& zoomrectangle() const { return zoomrectangle_; }
    const Point& ew() const { return window_.e; }
    // The mesh in window points and in overview texels.
    const Mesh& windowPoints() const { return window_; }
    const Mesh& texelPoints() const { return texels_; }

private:
    float windowWidth() const { return windowrectangle_.width; }
    float windowHeight() const { return windowrectangle_.height; }
    Mapping mapping() const;
    void pushAlong(float cx, float cy);
    void setMesh();

    Rectangle windowrectangle_;
    Rectangle zoomrectangle_;
    std::int32_t haszoom_ = 0;
    float screenWidth_ = 0;
    float screenHeight_ = 0;
    Mesh window_;
    Mesh texels_;
};

}  // namespace teleskiff
