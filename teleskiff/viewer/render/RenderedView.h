#pragma once

#include <QtGui/qopengl.h>

class QOpenGLContext;
class QRect;

namespace teleskiff {

class SkiffOpenGLContext;
class SkiffRenderer;

// What a renderer needs of the view it draws for (SkiffOpenGLView is the one such view).
// The view draws only in its passes, with its context current: when its context or geometry
// changed since the last pass it posts QBXContextDidResizeNotification (sender: &openGLContext())
// and the renderer draws while it handles that; otherwise it calls renderer->render(*this).
// Main thread only.
class RenderedView {
public:
    virtual ~RenderedView() = default;

    // Asks for a pass soon.
    virtual void requestPass() = 0;
    // Makes the view's context current with the view as its surface; nothing while it has none.
    virtual void makeCurrent() = 0;
    // The view's context, null while it has none.
    virtual QOpenGLContext* context() const = 0;
    // The frame buffer a pass draws into.
    virtual GLuint defaultFramebufferObject() const = 0;
    // Whether what a pass draws stays in the frame buffer for the next pass, so that a frame may
    // draw only what changed.
    virtual bool preservesFrame() const = 0;
    // The renderer drew this part of the frame in the current pass (device pixels, origin at the
    // top left); the view shows it when the pass ends.
    virtual void frameDrawn(const QRect& area) = 0;
    // Stays the same object for the view's life, also when its Qt context is made again: the
    // sender of the context notifications.
    virtual SkiffOpenGLContext& openGLContext() = 0;
    // The renderer sets itself on creation and clears itself (nullptr) on teardown.
    virtual void setRenderer(SkiffRenderer* renderer) = 0;
    virtual void setSupportsSmartZoom(bool supported) = 0;
};

}  // namespace teleskiff
