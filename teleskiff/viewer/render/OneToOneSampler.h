#pragma once

#include <QtGui/qopengl.h>

class QOpenGLContext;

namespace teleskiff {

// Nearest sampling for tiles drawn one window pixel per framebuffer pixel. There every pixel's
// centre falls on a texel's centre, so nearest and linear filtering give the same pixels, but a
// software rasteriser does a quarter of the texel reads (and may copy the texels straight
// across); the textures keep their own filter for scaled frames. Needs sampler objects (OpenGL
// 3.3, or the extension); without them the textures' filter applies. Main thread only, with the
// view's context current.
class OneToOneSampler {
public:
    // Samples texture unit 0 through the nearest sampler until release(); false (nothing bound)
    // when the context has no sampler objects.
    bool bind(QOpenGLContext& context);
    void release(QOpenGLContext& context);
    // The sampler goes from the context; forget() drops its name with a context that is going.
    void deleteSampler(QOpenGLContext& context);
    void forget() { sampler_ = 0; }

private:
    static bool supportsSamplers(const QOpenGLContext& context);
    void create(QOpenGLContext& context);

    GLuint sampler_ = 0;
    bool checked_ = false;
    bool supported_ = false;
};

}  // namespace teleskiff
