/*
 * Nearest-filter sampler object for texture unit 0, made lazily. bind() checks once whether the
 * context offers sampler objects (OpenGL ES 3.0, desktop 3.3 or the ARB extension) and keeps the
 * answer, creates the sampler on the first supported bind, then binds it. release() unbinds unit
 * 0, and deleteSampler() frees the name.
 */
#include "OneToOneSampler.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

namespace teleskiff {

bool OneToOneSampler::supportsSamplers(const QOpenGLContext& context) {
    const QSurfaceFormat format = context.format();
    if (context.isOpenGLES()) return format.version() >= qMakePair(3, 0);
    return format.version() >= qMakePair(3, 3) || context.hasExtension("GL_ARB_sampler_objects");
}

void OneToOneSampler::create(QOpenGLContext& context) {
    QOpenGLExtraFunctions& gl = *context.extraFunctions();
    gl.glGenSamplers(1, &sampler_);
    gl.glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

bool OneToOneSampler::bind(QOpenGLContext& context) {
    if (!checked_) {
        supported_ = supportsSamplers(context);
        checked_ = true;
    }
    if (!supported_) return false;
    // A name of 0 means none yet; deleteSampler() and forget() return to it, so the next bind
    // makes a new one.
    if (sampler_ == 0) create(context);
    context.extraFunctions()->glBindSampler(0, sampler_);
    return true;
}

void OneToOneSampler::release(QOpenGLContext& context) {
    context.extraFunctions()->glBindSampler(0, 0);
}

void OneToOneSampler::deleteSampler(QOpenGLContext& context) {
    if (sampler_ != 0) context.extraFunctions()->glDeleteSamplers(1, &sampler_);
    sampler_ = 0;
}

}  // namespace teleskiff
