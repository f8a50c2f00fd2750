#include "SkiffOpenGLSurface.h"

#include "OpenGLWarmUp.h"
#include "SkiffOpenGLView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPlatformSurfaceEvent>
#include <QShowEvent>
#include <QtGui/qguiapplication_platform.h>
#include <QtGui/qopenglcontext_platform.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace teleskiff {

namespace {

constexpr const char* copySubBufferExtension = "GLX_MESA_copy_sub_buffer";

using QueryExtensionsString = const char* (*)(void* display, int screen);

bool namesExtension(const char* extensions, const char* name) {
    if (extensions == nullptr) return false;
    const std::size_t length = std::strlen(name);
    for (const char* found = std::strstr(extensions, name); found != nullptr; found = std::strstr(found + 1, name)) {
        const bool starts = found == extensions || found[-1] == ' ';
        const bool ends = found[length] == '\0' || found[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

SkiffOpenGLSurface::SkiffOpenGLSurface(Owner owner) : owner_(std::move(owner)) {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(surfaceFormat());
    // The view under it takes the pointer; the keyboard stays with the view's widget.
    setFlag(Qt::WindowTransparentForInput);
    setFlag(Qt::WindowDoesNotAcceptFocus);
}

SkiffOpenGLSurface::~SkiffOpenGLSurface() {
    dropContext();
}

QSurfaceFormat SkiffOpenGLSurface::surfaceFormat() {
    QSurfaceFormat format = SkiffOpenGLView::pixelFormat();
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    return format;
}

bool SkiffOpenGLSurface::canCreateContext(const QSurfaceFormat& format) {
    QOpenGLContext probe;
    probe.setFormat(format);
    return probe.create();
}

void SkiffOpenGLSurface::requestPass() {
    if (passQueued_) return;
    passQueued_ = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
}

bool SkiffOpenGLSurface::makeCurrent() {
    if (!handle()) return false;
    if (!context_ && !createContext()) return false;
    return context_->makeCurrent(this);
}

void SkiffOpenGLSurface::doneCurrent() {
    if (context_) context_->doneCurrent();
}

// The first surface draws with the warm-up's context, made and compiled for the kinds of tiles
// a view draws; the next ones make their own.
// The drawn part can be copied out only on GLX with the Mesa extension; anything else swaps.
bool SkiffOpenGLSurface::createContext() {
    std::unique_ptr<QOpenGLContext> context = OpenGLWarmUp::takeContext();
    if (!context) {
        context = std::make_unique<QOpenGLContext>();
        context->setFormat(format());
        if (!context->create()) return false;
    }
    copySubBuffer_ = nullptr;
    display_ = nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr && context->nativeInterface<QNativeInterface::QGLXContext>() != nullptr) {
        const auto extensions =
            reinterpret_cast<QueryExtensionsString>(context->getProcAddress("glXQueryExtensionsString"));
        display_ = x11->display();
        if (extensions != nullptr && namesExtension(extensions(display_, 0), copySubBufferExtension))
            copySubBuffer_ = reinterpret_cast<CopySubBuffer>(context->getProcAddress("glXCopySubBufferMESA"));
    }
    context_ = std::move(context);
    pictureKept_ = false;
    shownSize_ = QSize();
    swapsToSettle_ = 0;
    return true;
}

void SkiffOpenGLSurface::dropContext() {
    if (!context_) return;
    if (handle() && context_->makeCurrent(this) && owner_.contextWillBeDestroyed) owner_.contextWillBeDestroyed();
    context_->doneCurrent();
    context_.reset();
    copySubBuffer_ = nullptr;
    pictureKept_ = false;
}

bool SkiffOpenGLSurface::event(QEvent* event) {
    // The context goes with the native window it drew in (the view moves to another top-level,
    // say), while the window is still there for the owner to let go of what lives in it; a
    // window made again gets a new context and a new back buffer.
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
        dropContext();
    }
    if (event->type() == QEvent::UpdateRequest) {
        passQueued_ = false;
        if (isExposed() || firstFrameCanBeDrawnAhead()) runPass();
        return true;
    }
    return QWindow::event(event);
}

// The window's pixels are the X server's: what covered it took them, and the back buffer gives
// them back when it holds a whole frame of this size; otherwise the owner draws one.
void SkiffOpenGLSurface::exposeEvent(QExposeEvent*) {
    if (!isExposed()) return;
    if (pictureKept_ && pictureSize_ == devicePixels() && makeCurrent()) {
        show(QRect(QPoint(0, 0), pictureSize_));
        return;
    }
    if (owner_.wholeFrameNeeded) owner_.wholeFrameNeeded();
    requestPass();
}

// A window just shown asks for its first pass at once: it is drawn while the server maps the window.
void SkiffOpenGLSurface::showEvent(QShowEvent* event) {
    QWindow::showEvent(event);
    if (framesShown_ == 0 && !pictureKept_) requestPass();
}

// The window's first frame is drawn while the window is on its way to the screen (shown, not yet
// exposed): the context's set-up, the textures' definition and the drawing then overlap the
// server's mapping of the window, and the expose only copies the kept picture out.
bool SkiffOpenGLSurface::firstFrameCanBeDrawnAhead() const {
    return framesShown_ == 0 && !pictureKept_ && isVisible();
}

// Nothing is shown before the window is exposed; a whole frame kept in the back buffer is shown
// by the expose.
void SkiffOpenGLSurface::keepFrameForExpose(const QRect& window) {
    context_->functions()->glFlush();
    if (copySubBuffer_ == nullptr || !drawn_.contains(window)) return;
    pictureKept_ = true;
    pictureSize_ = window.size();
}

// Each pass starts with the viewport over the whole window, as the view's users expect of it.
void SkiffOpenGLSurface::runPass() {
    if (!makeCurrent()) return;
    const QSize size = devicePixels();
    context_->functions()->glViewport(0, 0, size.width(), size.height());
    drawn_ = QRect();
    if (owner_.pass) owner_.pass();
    if (drawn_.isEmpty()) return;
    const QRect window(QPoint(0, 0), devicePixels());
    if (!isExposed()) {
        keepFrameForExpose(window);
        return;
    }
    if (copySubBuffer_ != nullptr && shownSize_.isValid() && window.size() != shownSize_) swapsToSettle_ = settlingSwaps;
    if (swapsToSettle_ > 0) {
        --swapsToSettle_;
        showResizedFrame(window);
        return;
    }
    if (drawn_.contains(window)) {
        pictureKept_ = true;
        pictureSize_ = window.size();
    } else if (pictureSize_ != window.size()) {
        pictureKept_ = false;
    }
    show(drawn_ & window);
}

// The first frames at a new window size (after the first of all) go out by swaps: Mesa's software
// rasteriser looks at the window's size again only after a swap, and until then a copy of part
// of its back buffer lands outside the window. Each is followed by a whole frame, so that the
// back buffer holds the picture that later copies take their parts from.
void SkiffOpenGLSurface::showResizedFrame(const QRect& window) {
    context_->swapBuffers(this);
    ++framesShown_;
    shownSize_ = window.size();
    pictureKept_ = false;
    if (owner_.wholeFrameNeeded) owner_.wholeFrameNeeded();
    requestPass();
}

// With the extension the back buffer is never swapped, so it keeps the whole picture; GL's
// rectangles count from the bottom left.
void SkiffOpenGLSurface::show(const QRect& area) {
    if (area.isEmpty()) return;
    if (copySubBuffer_ != nullptr) {
        context_->functions()->glFlush();
        const int bottom = devicePixels().height() - (area.y() + area.height());
        copySubBuffer_(display_, winId(), area.x(), bottom, area.width(), area.height());
    } else {
        context_->swapBuffers(this);
        pictureKept_ = false;
    }
    shownSize_ = devicePixels();
    ++framesShown_;
}

QSize SkiffOpenGLSurface::devicePixels() const {
    const qreal ratio = devicePixelRatio();
    return {static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio))};
}

}  // namespace teleskiff
