#pragma once

#include "ContextFeatures.h"
#include "Defaults.h"
#include "FramePass.h"
#include "FrameCycle.h"
#include "FrameTarget.h"
#include "NotificationCenter.h"
#include "ObserverRegistration.h"
#include "OverlayPass.h"
#include "RectangleValue.h"
#include "PointValue.h"
#include "RefreshTicker.h"
#include "RenderContext.h"
#include "SkiffScreen.h"
#include "SmartZoom.h"
#include "TileTextures.h"
#include "ZoomPass.h"

#include <QtGui/qopengl.h>
#include <QSizeF>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QOpenGLFunctions_2_1;

namespace teleskiff {

class RenderedView;
class SkiffOpenGLContext;

// Draws one connection's framebuffer into its view's OpenGL context: one rectangle texture per
// 128 x 128 tile, uploaded when the tile changed, drawn scaled to the window, through a shader
// when the server's pixel layout needs one, with short overlay messages over it. Frames come
// from the view's passes (render); a refresh timer asks the view for them while the screen
// changes and stops when it is idle (FrameCycle). A frame draws only the tiles that changed when
// the view keeps its last frame, and tells the view what it drew.
//
// Smart zoom: while the preference is on, frame-buffer objects exist and the window has the
// focus, a window smaller than the framebuffer shows part of it pixel for pixel in an inner
// rectangle that follows the pointer (SmartZoom), and the rest squeezed into the border from an
// overview of the whole framebuffer drawn into a frame-buffer object. Every change of that
// mapping is announced with QBXSmartZoomRectangleChangedNotification (no user info: no zoom).
//
// Main thread only; the framebuffer's notifications come on the connection's threads and are
// handled on the main thread while the poster waits, so the renderer is destroyed (or stopped)
// only after the connection's read loop has ended. The view outlives the renderer.
//
// The renderer keeps the context's set-up, the preferences, the notifications and the order of a
// frame's steps; the tile textures, the frame pass, the zoom pass and the overlay draw.
class SkiffRenderer : private FrameTarget {
public:
    struct UserZoomDefaults {
        bool enablezoom = false;
        bool perspective = false;
        bool mousepanning = false;
        bool passepartout = false;
    };

    static constexpr int overlayMilliseconds = 5000;

    SkiffRenderer(std::shared_ptr<SkiffScreen> screen, RenderedView& view);
    // With a refresh timer of the caller's (tests): each tick must ask the view for a pass.
    SkiffRenderer(std::shared_ptr<SkiffScreen> screen, RenderedView& view, std::unique_ptr<RefreshTicker> ticker);
    ~SkiffRenderer() override;
    SkiffRenderer(const SkiffRenderer&) = delete;
    SkiffRenderer& operator=(const SkiffRenderer&) = delete;

    // One frame, from the view's pass with its context current. A frame with nothing to draw
    // (frameWouldDraw false) touches no graphics and may run outside a pass.
    void render(RenderedView& view);
    bool frameWouldDraw() const { return cycle_.frameWouldDraw(); }
    void setNeedsDisplay(bool flag);
    void startTimer();
    void stopTimer();
    // Silences the renderer before its owner lets it go.
    void stop();
    // The context's largest viewport, for bounding the window (1024 x 1024 until set up).
    QSizeF maximumViewportSize() const;

    // Set-up and teardown of the context's resources.
    void setupOpenGLContext();
    void setuptextures();
    void removetextures();
    void setupzoomrectangle();
    // The pointer moved over the view (origin at the bottom left); none places the zoom afresh.
    void mouseLocationChanged(const std::optional<PointValue>& location);

    // Overlay messages: a text over the screen for five seconds (no text: nothing shown).
    void startOverlay(const std::optional<std::string>& text);
    void stopOverlay();

    // Handlers of the view's and the window's notifications.
    void contextDidChangeSize(const platform::Notification& notification);
    void contextDidBecomeKey(const platform::Notification& notification);
    void contextDidResignKey(const platform::Notification& notification);
    void contextWillBeDestroyed(const platform::Notification& notification);
    void showOverlayString(const platform::Notification& notification);
    void mouseLocationChangedNotification(const platform::Notification& notification);

    // What the renderer holds now, for tests and benchmarks.
    bool openglhasbeensetup() const { return openglhasbeensetup_; }
    const ContextFeatures& features() const { return features_; }
    const UserZoomDefaults& userZoomDefaults() const { return userzoomdefaults_; }
    const std::vector<GLuint>& textures() const { return texture_.names(); }
    std::uint32_t shader() const { return texture_.shader(); }
    GLuint shaderProgram() const { return texture_.program(); }
    RectangleValue windowRectangle() const;
    const SmartZoom& smartZoom() const { return zoom_; }
    // The frame-buffer object holding the overview and its texture (0 while there is none).
    GLuint overviewFramebuffer() const { return zoomPass_.overviewFramebuffer(); }
    GLuint overviewTexture() const { return zoomPass_.overviewTexture(); }
    const FrameCycle& frames() const { return cycle_; }
    bool contextIsKey() const { return contextiskey_; }
    // The message shown now, if any.
    std::optional<std::string> overlayText() const;

private:
    // FrameTarget: what a frame and a framebuffer resize ask of the graphics.
    bool openGLHasBeenSetUp() const override { return openglhasbeensetup_; }
    void removeTextures() override { removetextures(); }
    void setupTextures() override { setuptextures(); }
    void screenDidChangeSize() override { stopOverlay(); }
    void beginFrame() override;
    void uploadTile(std::size_t index, const TileArea& area, const std::uint8_t* pixels) override;
    void drawFrame(const std::vector<std::size_t>& changedTiles, bool everything) override;
    bool overlayShown() const override;
    void frameShown() override;

    void announceZoom(const SmartZoom::Announcement& announcement);
    void readUserZoomDefaults();
    void userZoomDefaultDidChange();
    void observeContext(const char* name, void (SkiffRenderer::*handler)(const platform::Notification&));
    void observePreferences();

    RenderedView& openGLView_;
    SkiffOpenGLContext& openGLContext_;
    RenderContext context_;
    std::shared_ptr<SkiffScreen> screenObject_;
    std::unique_ptr<RefreshTicker> refreshTimer_;
    FrameCycle cycle_;

    UserZoomDefaults userzoomdefaults_;
    bool openglhasbeensetup_ = false;
    ContextFeatures features_;
    QSizeF maximumviewportsize_{1024, 1024};
    SmartZoom zoom_;  // windowrectangle, zoomrectangle, haszoom and the mesh
    TileTextures texture_;
    FramePass framePass_;
    ZoomPass zoomPass_;
    bool contextiskey_ = false;

    QOpenGLFunctions_2_1* frameFunctions_ = nullptr;  // the context's, from the start of a frame

    OverlayPass overlay_;

    platform::Defaults& preferences_;
    std::vector<platform::Defaults::ObserverToken> preferenceObservers_;
    std::shared_ptr<SkiffRenderer*> alive_;
    // Last, so that they go first. The pointer is followed only while a zoom is shown.
    std::vector<platform::ObserverRegistration> contextObservers_;
    platform::ObserverRegistration mouseLocationObserver_;
};

}  // namespace teleskiff
