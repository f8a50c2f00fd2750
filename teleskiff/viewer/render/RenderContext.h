#pragma once

class QOpenGLFunctions_2_1;

namespace teleskiff {

class RenderedView;

// The rendered view's OpenGL context as the renderer's parts reach it: whether there is one, and
// its 2.1 functions with the context made current.
class RenderContext {
public:
    explicit RenderContext(RenderedView& view) : view_(view) {}

    bool hasContext() const;
    // The view's context made current, with the widget's own frame buffer bound; null when the
    // context has no OpenGL 2.1 functions.
    QOpenGLFunctions_2_1* makeCurrent();
    // The same, but only when the view has a valid context: resources of a context already gone
    // are not deleted, only forgotten.
    QOpenGLFunctions_2_1* makeCurrentIfAny() { return hasContext() ? makeCurrent() : nullptr; }

private:
    RenderedView& view_;
};

}  // namespace teleskiff
