#pragma once

#include "RectangleValue.h"

class QOpenGLWidget;

namespace teleskiff {

// The OpenGL context of a connection's view, as the renderer and the input managers know it.
// A view's Qt context is made again when the view moves to another window; this object stays,
// so it is what the context notifications name as their sender.
class SkiffOpenGLContext {
public:
    // `view` owns the Qt context and outlives this object.
    explicit SkiffOpenGLContext(QOpenGLWidget* view);
    virtual ~SkiffOpenGLContext() = default;
    SkiffOpenGLContext(const SkiffOpenGLContext&) = delete;
    SkiffOpenGLContext& operator=(const SkiffOpenGLContext&) = delete;

    // Makes the view's context current and reads its viewport (GL_VIEWPORT): origin and size in
    // device pixels. All zero while the view has no context yet. Main thread only.
    virtual RectangleValue viewPort() const;

private:
    QOpenGLWidget* view_;
};

}  // namespace teleskiff
