/*
 * Reads the viewport of the view's OpenGL context on demand, making that context current first,
 * because glGetFloatv reports on whichever context is current.
 */
#include "SkiffOpenGLContext.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>

namespace teleskiff {

SkiffOpenGLContext::SkiffOpenGLContext(QOpenGLWidget* view) : view_(view) {}

RectangleValue SkiffOpenGLContext::viewPort() const {
    // Without a widget or context, the result is a zero rectangle.
    if (view_ == nullptr || view_->context() == nullptr) return {};
    view_->makeCurrent();
    GLfloat viewport[4] = {0, 0, 0, 0};
    view_->context()->functions()->glGetFloatv(GL_VIEWPORT, viewport);
    return {viewport[0], viewport[1], viewport[2], viewport[3]};
}

}  // namespace teleskiff
