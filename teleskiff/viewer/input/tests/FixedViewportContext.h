#pragma once

#include "RectangleValue.h"
#include "SkiffOpenGLContext.h"

namespace teleskiff {

// A context whose viewport the test sets, for managers tested without OpenGL.
class FixedViewportContext : public SkiffOpenGLContext {
public:
    explicit FixedViewportContext(RectangleValue viewport) : SkiffOpenGLContext(nullptr), viewport_(viewport) {}

    void setViewport(RectangleValue viewport) { viewport_ = viewport; }
    RectangleValue viewPort() const override { return viewport_; }

private:
    RectangleValue viewport_;
};

}  // namespace teleskiff
