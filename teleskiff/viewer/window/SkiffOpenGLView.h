#pragma once

#include "InputEvent.h"
#include "InputEventAdapter.h"
#include "PointValue.h"
#include "RenderedView.h"
#include "SkiffOpenGLContext.h"

#include <QPointF>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <memory>

class QRect;
class QSurfaceFormat;

namespace teleskiff {

class NullEventManager;
class SkiffOpenGLSurface;
class SkiffRenderer;
class SkiffWindow;

// The content view of every connection window: an OpenGL view the renderer draws the remote
// screen into. It hands its keyboard and mouse events to its delegate (the connection's input
// manager), announces context changes and pointer moves through notifications sent with its
// SkiffOpenGLContext, and hides or shows the local pointer by its window's cursor mode.
//
// The frames are drawn in a native child window of its own (SkiffOpenGLSurface) that covers the
// view and lets every event through to it, so a frame reaches the screen without being composed
// into the top-level window, and only what it changed is shown.
//
// The view draws only in its passes. After its context, geometry, focus or delegate changed, the
// next pass posts QBXContextDidResizeNotification instead of drawing; otherwise it asks the
// renderer to draw. Moving it into another top-level window gives it a new surface and a new
// context: QBXContextWillBeDestroyedNotification goes out first, with the old context current.
// Main thread only.
class SkiffOpenGLView : public QWidget, public RenderedView {
    Q_OBJECT

public:
    // What a renderer may count on: a compatibility-profile OpenGL 2.1 context, double buffered,
    // swapped once per screen refresh, with no hardware acceleration required.
    static QSurfaceFormat pixelFormat();

    // A view of the frame's size, or nothing when no context of that format can be made
    // ("Could not create opengl context" is logged then).
    static std::unique_ptr<SkiffOpenGLView> create(const QRect& frame);

    ~SkiffOpenGLView() override;

    // RenderedView.
    void requestPass() override;
    void makeCurrent() override;
    QOpenGLContext* context() const override;
    GLuint defaultFramebufferObject() const override { return 0; }
    bool preservesFrame() const override;
    void frameDrawn(const QRect& area) override;
    SkiffOpenGLContext& openGLContext() override { return context_; }
    void setRenderer(SkiffRenderer* renderer) override { theRenderer_ = renderer; }
    void setSupportsSmartZoom(bool supported) override { supportssmartzoom_ = supported; }

    SkiffRenderer* renderer() const { return theRenderer_; }
    void doneCurrent();
    // The window the frames are drawn in.
    SkiffOpenGLSurface& surface() const { return *surface_; }
    bool supportsSmartZoom() const { return supportssmartzoom_; }

    // The input manager that receives the view's events; not owned. Null: events are dropped.
    void setDelegate(NullEventManager* delegate);
    NullEventManager* delegate() const { return delegate_; }

    // Sends the clipboard's text to the server, when the delegate can.
    void paste();

    // The keyboard events the window hands back after it has looked at them.
    void keyDown(const platform::InputEvent& event);
    void keyUp(const platform::InputEvent& event);
    void flagsChanged(const platform::InputEvent& event);

    // Whether the pointer hides itself after a pause (cursor mode 2) and is waiting to.
    bool isMouseHideTimerRunning() const { return mousehideTimer_.isActive(); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    explicit SkiffOpenGLView(const QRect& frame);

    SkiffWindow* skiffWindow() const;
    void contextDidChange();
    void contextWillBeDestroyed();
    void embedSurface();
    void releaseSurface();
    void pass();
    void postContextDidResize();
    void renderFrame();
    void topLevelMayHaveChanged();

    void keyEvent(QKeyEvent* event);
    void mouseEvent(QMouseEvent* event);
    void sendEventToDelegate(const platform::InputEvent& event, QPointF pointer);
    void announceMove(const platform::InputEvent& event);

    // `pointer` is where the pointer is now, on the screen.
    bool updateMouseVisibilityWhenInside(QPointF pointer);
    bool frameContains(QPointF pointer) const;
    void addTracking();
    void removeTracking();
    void startMouseHideTimer();
    void stopMouseHideTimerAndMakeVisible();
    void mousehideTimerFired();

    NullEventManager* delegate_ = nullptr;
    SkiffRenderer* theRenderer_ = nullptr;
    bool lastmouselocationinside_ = false;
    bool supportssmartzoom_ = false;
    bool contextchanged_ = true;
    QTimer mousehideTimer_;
    PointValue lasteventposition_;

    SkiffOpenGLSurface* surface_ = nullptr;  // owned by its container, a child of this view
    QWidget* container_ = nullptr;
    QWidget* topLevel_ = nullptr;  // the window the surface and its container were made in
    SkiffOpenGLContext context_;
    platform::InputEventAdapter adapter_;
};

}  // namespace teleskiff
