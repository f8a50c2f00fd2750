/*
 * Holds one function that makes the view's context current, built from a widget or given directly,
 * so viewPort() reads GL_VIEWPORT from whatever context the view has at that moment.
 */
#include "SkiffOpenGLContext.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include <utility>

namespace teleskiff {

SkiffOpenGLContext::SkiffOpenGLContext(QOpenGLWidget* view)
    : makeCurrent_([view]() -> QOpenGLContext* {
          if (view == nullptr || view->context() == nullptr) return nullptr;
          view->makeCurrent();
          return view->context();
      }) {}

SkiffOpenGLContext::SkiffOpenGLContext(CurrentContext makeCurrent) : makeCurrent_(std::move(makeCurrent)) {}

RectangleValue SkiffOpenGLContext::viewPort() const {
    QOpenGLContext* context = makeCurrent_ ? makeCurrent_() : nullptr;
    // No function, or no context, gives the all-zero rectangle.
    if (context == nullptr) return {};
    GLfloat viewport[4] = {0, 0, 0, 0};
    context->functions()->glGetFloatv(GL_VIEWPORT, viewport);
    return {viewport[0], viewport[1], viewport[2], viewport[3]};
}

}  // namespace teleskiff
