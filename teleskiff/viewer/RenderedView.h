#pragma once

class QOpenGLWidget;

namespace teleskiff {

class SkiffOpenGLContext;
class SkiffRenderer;

// What a renderer needs of the view it draws for (SkiffOpenGLView is the one such view).
// The view draws only in its paintGL, with its context current: when its context or geometry
// changed since the last pass it posts QBXContextDidResizeNotification (sender: &openGLContext())
// and the renderer draws while it handles that; otherwise it calls renderer->render(*this).
// Main thread only.
class RenderedView {
public:
    virtual ~RenderedView() = default;

    // The Qt widget: update() asks for a pass, makeCurrent(), defaultFramebufferObject(), grabs.
    virtual QOpenGLWidget& glWidget() = 0;
    // Stays the same object for the view's life, also when its Qt context is made again: the
    // sender of the context notifications.
    virtual SkiffOpenGLContext& openGLContext() = 0;
    // The renderer sets itself on creation and clears itself (nullptr) on teardown.
    virtual void setRenderer(SkiffRenderer* renderer) = 0;
    virtual void setSupportsSmartZoom(bool supported) = 0;
};

}  // namespace teleskiff
