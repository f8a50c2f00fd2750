#pragma once

#include "RenderedView.h"
#include "SkiffOpenGLContext.h"

#include <QImage>
#include <QMetaObject>
#include <QOpenGLWidget>

#include <functional>
#include <string>

namespace teleskiff {

// A view that keeps the renderer's contract as the connection window's view does: a 2.1
// compatibility context, drawing only in paintGL, QBXContextDidResizeNotification on the first
// pass after its context or geometry changed (the renderer draws while it handles it), the
// renderer's frame on every other pass, and QBXContextWillBeDestroyedNotification with the
// dying context current. For tests it tells a listener about each pass and reads back the frame
// a pass drew.
class RendererTestView : public QOpenGLWidget, public RenderedView {
public:
    explicit RendererTestView(QWidget* parent = nullptr);
    ~RendererTestView() override;

    void requestPass() override { update(); }
    void makeCurrent() override { QOpenGLWidget::makeCurrent(); }
    QOpenGLContext* context() const override { return QOpenGLWidget::context(); }
    GLuint defaultFramebufferObject() const override { return QOpenGLWidget::defaultFramebufferObject(); }
    // Its frame-buffer object keeps each pass's drawing.
    bool preservesFrame() const override { return true; }
    void frameDrawn(const QRect&) override {}
    SkiffOpenGLContext& openGLContext() override { return context_; }
    void setRenderer(SkiffRenderer* renderer) override { renderer_ = renderer; }
    void setSupportsSmartZoom(bool supported) override { supportsSmartZoom_ = supported; }

    SkiffRenderer* renderer() const { return renderer_; }
    bool supportsSmartZoom() const { return supportsSmartZoom_; }

    // Shows the view as a window of that size at the screen's top left; false when no pass came.
    bool showAsWindow(int width, int height);
    // What the next resize notification says about the window's form.
    void setFullScreenForm(bool fullScreen, std::string hint);
    // The next pass announces the context again, as after a change of form.
    void announceContextChange();

    // Called after every pass, the renderer's part done.
    void setPassListener(std::function<void()> listener) { passListener_ = std::move(listener); }
    int passes() const { return passes_; }
    // Asks for a pass and returns the frame it leaves in the view (null image when no pass came).
    QImage nextFrame();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    QImage readFrame();

    SkiffOpenGLContext context_{this};
    SkiffRenderer* renderer_ = nullptr;
    bool supportsSmartZoom_ = false;
    bool contextChanged_ = true;
    bool fullScreen_ = false;
    std::string hint_ = "Press CMD-f to exit fullscreen";
    std::function<void()> passListener_;
    int passes_ = 0;
    bool readBack_ = false;
    QImage frame_;
    QMetaObject::Connection contextGoes_;
};

}  // namespace teleskiff
