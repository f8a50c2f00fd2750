#pragma once

#include "RectangleValue.h"

#include <functional>

class QOpenGLContext;
class QOpenGLWidget;

namespace teleskiff {

// The OpenGL context of a connection's view, as the renderer and the input managers know it.
// A view's Qt context is made again when the view moves to another window; this object stays,
// so it is what the context notifications name as their sender.
class SkiffOpenGLContext {
public:
    // Makes the view's context current and gives it; null while the view has none.
    using CurrentContext = std::function<QOpenGLContext*()>;

    // `view` owns the Qt context and outlives this object.
    explicit SkiffOpenGLContext(QOpenGLWidget* view);
    explicit SkiffOpenGLContext(CurrentContext makeCurrent);
    virtual ~SkiffOpenGLContext() = default;
    SkiffOpenGLContext(const SkiffOpenGLContext&) = delete;
    SkiffOpenGLContext& operator=(const SkiffOpenGLContext&) = delete;

    // Makes the view's context current and reads its viewport (GL_VIEWPORT): origin and size in
    // device pixels. All zero while the view has no context yet. Main thread only.
    virtual RectangleValue viewPort() const;

private:
    CurrentContext makeCurrent_;
};

}  // namespace teleskiff
