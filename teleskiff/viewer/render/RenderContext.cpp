/*
 * Reaches the context through the view. hasContext() needs a non-null, valid context;
 * makeCurrent() asks the view to make its context current, then takes the 2.1 functions of
 * whichever context is current.
 */
#include "RenderContext.h"

#include "RenderedView.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>

namespace teleskiff {

bool RenderContext::hasContext() const {
    const QOpenGLContext* context = view_.context();
    return context != nullptr && context->isValid();
}

QOpenGLFunctions_2_1* RenderContext::makeCurrent() {
    view_.makeCurrent();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context != nullptr ? QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context) : nullptr;
}

}  // namespace teleskiff
