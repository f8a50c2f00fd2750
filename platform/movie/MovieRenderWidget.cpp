/*
 * Binds a MoviePlayback's mpv handle to this widget's OpenGL context through an mpv render
 * context, which draws each frame into the widget's framebuffer. Without one, the widget clears to
 * black and paints the placeholder picture. The render context is made once there is both a movie
 * with a render handle and a valid GL context, from setMovie or initializeGL, whichever comes
 * second. It is freed on a movie change, on the movie's closing signal, when the GL context is
 * about to be destroyed, and when the widget is destroyed. mpv reports new frames from its own
 * threads through scheduleRepaint, which queues update() onto the widget's thread.
 */
#include "MovieRenderWidget.h"

#include "MoviePlayback.h"
#include "MpvLibrary.h"
#include "SoftwareRenderer.h"

#include <mpv/render_gl.h>

#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

namespace platform::movie {

namespace {

// mpv looks up OpenGL functions through this, and the answer comes from whichever context is
// current. That is why createRenderContext makes the widget's context current before creating the
// render context. With no current context it returns null.
void* procAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context != nullptr ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

void scheduleRepaint(void* widget)
{
    // Called on one of mpv's threads; the widget draws only on its own.
    QMetaObject::invokeMethod(static_cast<QObject*>(widget), "update", Qt::QueuedConnection);
}

}  // namespace

MovieRenderWidget::MovieRenderWidget(QWidget* parent) : QOpenGLWidget(parent) {}

MovieRenderWidget::~MovieRenderWidget()
{
    freeRenderContext();
}

void MovieRenderWidget::setMovie(MoviePlayback* movie)
{
    // The same movie again keeps its render context rather than freeing and remaking it.
    if (movie == movie_)
        return;
    // Freed while the old movie's mpv handle still exists, since the render context was made on
    // that handle.
    freeRenderContext();
    if (movie_)
        disconnect(movie_, nullptr, this, nullptr);
    movie_ = movie;
    if (movie_) {
        // The render context must go before the movie's mpv handle does.
        connect(movie_, &MoviePlayback::closing, this, [this] { setMovie(nullptr); });
        movie_->setKeepsAspect(keepsAspect_);
        // Before the first initializeGL there is no context yet; initializeGL then makes the
        // render context itself.
        if (context() != nullptr && context()->isValid())
            createRenderContext();
    }
    update();
}

void MovieRenderWidget::setKeepsAspect(bool keepsAspect)
{
    keepsAspect_ = keepsAspect;
    if (movie_)
        movie_->setKeepsAspect(keepsAspect);
    update();
}

void MovieRenderWidget::initializeGL()
{
    // A direct connection, so the render context is freed while the GL context still exists and
    // can still be made current.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { freeRenderContext(); },
            Qt::DirectConnection);
    createRenderContext();
}

void MovieRenderWidget::createRenderContext()
{
    // Nothing is made when a context already exists, when there is no movie, or when the movie has
    // no render handle (a placeholder or an unrendered movie).
    if (renderContext_ != nullptr || !movie_ || movie_->renderHandle() == nullptr)
        return;
    makeCurrent();
    mpv_opengl_init_params glInit{procAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    // On failure the pointer stays null, so paintGL falls back to paintPlaceholder.
    if (MpvLibrary::get().renderContextCreate(&renderContext_, movie_->renderHandle(), params) < 0) {
        renderContext_ = nullptr;
        doneCurrent();
        return;
    }
    MpvLibrary::get().renderContextSetUpdateCallback(renderContext_, scheduleRepaint, this);
    // A movie is drawn once per frame: on a processor-drawn display mpv's separate passes cost
    // about as much again as the decoding, so one pass straight to the widget is drawn instead.
    const auto* renderer = reinterpret_cast<const char*>(context()->functions()->glGetString(GL_RENDERER));
    movie_->setSinglePassDrawing(renderer != nullptr && isSoftwareRenderer(renderer));
    doneCurrent();
    // mpv is told to decode pictures only now, once something can draw them.
    movie_->setVideoDrawn(true);
}

void MovieRenderWidget::freeRenderContext()
{
    if (renderContext_ == nullptr)
        return;
    makeCurrent();
    // The update callback is cleared first, so mpv's threads queue no repaint for a context that
    // is being freed.
    MpvLibrary::get().renderContextSetUpdateCallback(renderContext_, nullptr, nullptr);
    MpvLibrary::get().renderContextFree(renderContext_);
    renderContext_ = nullptr;
    doneCurrent();
}

void MovieRenderWidget::paintGL()
{
    if (renderContext_ != nullptr) {
        const qreal ratio = devicePixelRatioF();
        // The size is in device pixels: a 400x300 widget at a ratio of 2 gives an 800x600 target.
        mpv_opengl_fbo target{static_cast<int>(defaultFramebufferObject()), qRound(width() * ratio),
                              qRound(height() * ratio), 0};
        int flipY = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        MpvLibrary::get().renderContextRender(renderContext_, params);
        return;
    }
    paintPlaceholder();
}

// Black, and the placeholder's picture by the same rule as a movie's.
void MovieRenderWidget::paintPlaceholder()
{
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    if (!movie_ || movie_->placeholderPicture().isNull())
        return;
    const QImage& picture = movie_->placeholderPicture();
    QRect target = rect();
    if (keepsAspect_) {
        // For example, a 1920x1080 picture in an 800x600 widget fits to 800x450, and centring it
        // leaves 75-pixel black bars above and below.
        const QSize fitted = picture.size().scaled(size(), Qt::KeepAspectRatio);
        target = QRect(QPoint(0, 0), fitted);
        target.moveCenter(rect().center());
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
}

}  // namespace platform::movie
