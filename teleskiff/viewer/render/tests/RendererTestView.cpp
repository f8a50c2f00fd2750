/*
 * Stands in for the viewer's OpenGL context in tests. It posts context resize and destruction
 * notifications with &context_ as sender, hands the other paint passes to a renderer, and can read
 * back a pass's frame. The first pass after initializeGL, resizeGL or announceContextChange posts
 * only the resize notification, and later passes call render. passes_ counts passes for
 * showAsWindow; readBack_ asks the next pass to copy its frame into frame_.
 */
#include "RendererTestView.h"

#include "EventLoopWait.h"
#include "NotificationCenter.h"
#include "RectangleValue.h"
#include "SkiffRenderer.h"
#include "ViewerNotifications.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

namespace teleskiff {

namespace {

QSurfaceFormat compatibilityFormat() {
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapInterval(1);
    return format;
}

}  // namespace

RendererTestView::RendererTestView(QWidget* parent) : QOpenGLWidget(parent) {
    setFormat(compatibilityFormat());
    // A pass that draws nothing keeps the last frame.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
}

// The context goes with the widget's base class: no notification may name this view then.
RendererTestView::~RendererTestView() {
    // The base destructor runs after this object's members are gone, so the lambda must not fire
    // then.
    disconnect(contextGoes_);
}

bool RendererTestView::showAsWindow(int width, int height) {
    setGeometry(0, 0, width, height);
    show();
    const int before = passes_;
    // Waits for one paintGL after showing; because initializeGL set contextChanged_, that pass
    // only posts the resize notification.
    return platform::spinEventLoopUntil([&] { return passes_ > before; });
}

// Only stored; it reaches observers with the next resize notification, which announceContextChange
// triggers.
void RendererTestView::setFullScreenForm(bool fullScreen, std::string hint) {
    fullScreen_ = fullScreen;
    hint_ = std::move(hint);
}

void RendererTestView::announceContextChange() {
    contextChanged_ = true;
    update();
}

QImage RendererTestView::nextFrame() {
    readBack_ = true;
    frame_ = QImage();
    update();
    // paintGL clears readBack_ once it has copied the frame; the wait's result is ignored, so on
    // timeout the returned image is null.
    platform::spinEventLoopUntil([&] { return !readBack_; });
    // Cleared so that a timed-out request does not make a later pass read back.
    readBack_ = false;
    return frame_;
}

void RendererTestView::initializeGL() {
    contextChanged_ = true;
    // The direct connection posts while the context still exists, and makeCurrent lets observers
    // release their GL objects in it.
    contextGoes_ = connect(
        context(), &QOpenGLContext::aboutToBeDestroyed, this,
        [this] {
            makeCurrent();
            platform::NotificationCenter::defaultCenter().post(QBXContextWillBeDestroyedNotification, &context_);
            doneCurrent();
        },
        Qt::DirectConnection);
}

void RendererTestView::resizeGL(int, int) {
    contextChanged_ = true;
}

void RendererTestView::paintGL() {
    if (contextChanged_) {
        contextChanged_ = false;
        // Logical widget pixels, not device pixels.
        const RectangleValue bounds{0, 0, static_cast<float>(width()), static_cast<float>(height())};
        platform::NotificationCenter::defaultCenter().post(
            QBXContextDidResizeNotification, &context_,
            platform::plist::Dictionary{{QBXContextDidResizeNotificationNewSize, bounds.toValue()},
                                        {QBXContextDidResizeNotificationString, hint_},
                                        {QBXContextDidResizeNotificationIsFullscreen, fullScreen_}});
    } else if (renderer_ != nullptr) {
        renderer_->render(*this);
    }
    ++passes_;
    if (readBack_) {
        frame_ = readFrame();
        readBack_ = false;
    }
    if (passListener_) passListener_();
}

// The frame buffer as this pass left it, top row first.
QImage RendererTestView::readFrame() {
    makeCurrent();
    const qreal ratio = devicePixelRatioF();
    // Device pixels: a 300x200 widget at ratio 2 reads 600x400.
    const int frameWidth = static_cast<int>(width() * ratio);
    const int frameHeight = static_cast<int>(height() * ratio);
    QImage image(frameWidth, frameHeight, QImage::Format_RGBA8888);
    QOpenGLFunctions* gl = context()->functions();
    // The widget draws into its own frame-buffer object, not the window's.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    // Four bytes per RGBA pixel keep rows tightly packed at alignment 4.
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // OpenGL returns the bottom row first, so the image is flipped vertically.
    return image.mirrored();
}

}  // namespace teleskiff
