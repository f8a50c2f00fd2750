#include "SkiffOpenGLView.h"

#include "ApplicationKeyboard.h"
#include "EngineLog.h"
#include "MouseEventManager.h"
#include "NSCursorHideAddition.h"
#include "NotificationCenter.h"
#include "NullEventManager.h"
#include "RectangleValue.h"
#include "SkiffRenderer.h"
#include "SkiffWindow.h"
#include "ViewerNotifications.h"

#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QRect>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include <chrono>

// The renderer is built beside the view in this library; the view only calls into it.

namespace teleskiff {

namespace {

using platform::InputEvent;
using Type = InputEvent::Type;
using CursorVisibility = SkiffWindow::CursorVisibility;

// The renderer shows this text over the full-screen form, naming the keys the window takes for
// the switch here: Super+F, or Ctrl+Esc when the keyboard is invasive.
constexpr const char* invasiveExitHint = "Press Ctrl+Esc to exit fullscreen";
constexpr const char* exitHint = "Press Super+F to exit fullscreen";

// How long the pointer stays after it stopped over the view, in cursor mode 2: 0.9 s, as the
// single-precision number the delay has always been held in.
constexpr auto mouseHideDelay =
    std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<float>(0.9F));

}  // namespace

QSurfaceFormat SkiffOpenGLView::pixelFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(1);
    return format;
}

std::unique_ptr<SkiffOpenGLView> SkiffOpenGLView::create(const QRect& frame) {
    // The widget makes its context only when first shown; find out now whether it could.
    QOpenGLContext probe;
    probe.setFormat(pixelFormat());
    if (!probe.create()) {
        ENGINE_LOG_FOR(nullptr, "Could not create opengl context");
        return nullptr;
    }
    return std::unique_ptr<SkiffOpenGLView>(new SkiffOpenGLView(frame));
}

SkiffOpenGLView::SkiffOpenGLView(const QRect& frame) : adapter_(platform::ApplicationKeyboard::layout()) {
    setFormat(pixelFormat());
    // A pass that draws nothing (a context change is only announced) keeps the last frame.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    resize(frame.size());
    setFocusPolicy(Qt::StrongFocus);
    // Keys go to the server as the keyboard gives them; composing is the server's business.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    mousehideTimer_.setSingleShot(true);
    mousehideTimer_.setTimerType(Qt::PreciseTimer);
    mousehideTimer_.setInterval(mouseHideDelay);
    connect(&mousehideTimer_, &QTimer::timeout, this, [this] { mousehideTimerFired(); });
    contextDidChange();
}

SkiffOpenGLView::~SkiffOpenGLView() {
    mousehideTimer_.stop();
    NSCursorHideAddition::unhideForSure();
    // The base class destroys the context after this object's members are gone: announce it
    // while they are still here.
    if (QOpenGLContext* current = context()) {
        disconnect(current, &QOpenGLContext::aboutToBeDestroyed, this, nullptr);
        contextWillBeDestroyed();
    }
}

SkiffWindow* SkiffOpenGLView::skiffWindow() const { return qobject_cast<SkiffWindow*>(window()); }

// ---- context and drawing ------------------------------------------------------------------------

// A new context: the first one, or a new one after the view moved into another window.
void SkiffOpenGLView::initializeGL() {
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { contextWillBeDestroyed(); },
            Qt::DirectConnection);
    contextDidChange();
}

void SkiffOpenGLView::resizeGL(int, int) { contextDidChange(); }

void SkiffOpenGLView::contextDidChange() {
    contextchanged_ = true;
    update();
}

void SkiffOpenGLView::contextWillBeDestroyed() {
    makeCurrent();
    platform::NotificationCenter::defaultCenter().post(QBXContextWillBeDestroyedNotification, &context_);
}

void SkiffOpenGLView::paintGL() {
    if (contextchanged_) {
        postContextDidResize();
    } else if (theRenderer_ != nullptr) {
        renderFrame();
    }
    contextchanged_ = false;
}

void SkiffOpenGLView::postContextDidResize() {
    const SkiffWindow* window = skiffWindow();
    const bool invasive = window != nullptr && window->isInvasive();
    const bool fullScreen = window != nullptr && window->isFullScreenWindow();
    // In device pixels, like the viewport and the locations of the view's events.
    const qreal ratio = devicePixelRatioF();
    const RectangleValue bounds{0, 0, static_cast<float>(width() * ratio), static_cast<float>(height() * ratio)};
    const platform::plist::Dictionary userInfo{
        {QBXContextDidResizeNotificationNewSize, bounds.toValue()},
        {QBXContextDidResizeNotificationString, invasive ? invasiveExitHint : exitHint},
        {QBXContextDidResizeNotificationIsFullscreen, fullScreen},
    };
    platform::NotificationCenter::defaultCenter().post(QBXContextDidResizeNotification, &context_, userInfo);
}

void SkiffOpenGLView::renderFrame() { theRenderer_->render(*this); }

// ---- events in --------------------------------------------------------------------------------

bool SkiffOpenGLView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Qt offers each key press to the actions' shortcuts unless the view claims it first.
        if (SkiffWindow* window = skiffWindow()) {
            window->validateMenuItems();
            if (window->isInvasive()) {
                event->accept();
                return true;
            }
        }
        break;
    case QEvent::ParentAboutToChange:
        removeTracking();
        break;
    case QEvent::ParentChange: {
        const bool handled = QOpenGLWidget::event(event);
        addTracking();
        return handled;
    }
    default:
        break;
    }
    return QOpenGLWidget::event(event);
}

void SkiffOpenGLView::resizeEvent(QResizeEvent* event) {
    QOpenGLWidget::resizeEvent(event);
    addTracking();
}

void SkiffOpenGLView::keyPressEvent(QKeyEvent* event) { keyEvent(event); }
void SkiffOpenGLView::keyReleaseEvent(QKeyEvent* event) { keyEvent(event); }

void SkiffOpenGLView::keyEvent(QKeyEvent* event) {
    event->accept();
    const std::optional<InputEvent> converted = adapter_.keyEvent(*event);
    if (!converted) return;
    if (SkiffWindow* window = skiffWindow()) {
        window->performKeyEquivalent(*converted);
        return;
    }
    sendEventToDelegate(*converted, {});
}

void SkiffOpenGLView::keyDown(const InputEvent& event) { sendEventToDelegate(event, {}); }
void SkiffOpenGLView::keyUp(const InputEvent& event) { sendEventToDelegate(event, {}); }
void SkiffOpenGLView::flagsChanged(const InputEvent& event) { sendEventToDelegate(event, {}); }

void SkiffOpenGLView::mousePressEvent(QMouseEvent* event) { mouseEvent(event); }
void SkiffOpenGLView::mouseReleaseEvent(QMouseEvent* event) { mouseEvent(event); }
void SkiffOpenGLView::mouseDoubleClickEvent(QMouseEvent* event) { mouseEvent(event); }
void SkiffOpenGLView::mouseMoveEvent(QMouseEvent* event) { mouseEvent(event); }

void SkiffOpenGLView::mouseEvent(QMouseEvent* event) {
    event->accept();
    const std::optional<InputEvent> converted = adapter_.mouseEvent(*event, *this);
    if (converted) sendEventToDelegate(*converted, event->globalPosition());
}

void SkiffOpenGLView::wheelEvent(QWheelEvent* event) {
    event->accept();
    sendEventToDelegate(adapter_.wheelEvent(*event, *this), event->globalPosition());
}

// Qt sends the view no moves once the pointer is off it: leaving counts as the first of them.
void SkiffOpenGLView::leaveEvent(QEvent* event) {
    QOpenGLWidget::leaveEvent(event);
    if (hasMouseTracking()) updateMouseVisibilityWhenInside(QCursor::pos());
}

void SkiffOpenGLView::focusInEvent(QFocusEvent* event) {
    adapter_.focusIn();
    QOpenGLWidget::focusInEvent(event);
    contextDidChange();
    addTracking();
}

void SkiffOpenGLView::focusOutEvent(QFocusEvent* event) {
    QOpenGLWidget::focusOutEvent(event);
    removeTracking();
}

// Tab and Backtab are keys for the server, not moves between widgets.
bool SkiffOpenGLView::focusNextPrevChild(bool) { return false; }

// ---- events out -------------------------------------------------------------------------------

void SkiffOpenGLView::setDelegate(NullEventManager* delegate) {
    contextDidChange();
    delegate_ = delegate;
}

void SkiffOpenGLView::paste() {
    if (auto* manager = dynamic_cast<MouseEventManager*>(delegate_)) manager->paste();
}

// `pointer`: where the pointer was on the screen when a mouse event happened (keys ignore it).
void SkiffOpenGLView::sendEventToDelegate(const InputEvent& event, QPointF pointer) {
    switch (event.type) {
    case Type::mouseMoved:
    case Type::leftMouseDragged:
    case Type::rightMouseDragged:
    case Type::otherMouseDragged:
        updateMouseVisibilityWhenInside(pointer);
        if (PointValue{event.locationX, event.locationY} == lasteventposition_) return;
        announceMove(event);
        if (!updateMouseVisibilityWhenInside(pointer)) return;
        if (delegate_ != nullptr) delegate_->sendMouseEvent(event);
        return;
    case Type::leftMouseDown:
    case Type::leftMouseUp:
    case Type::rightMouseDown:
    case Type::rightMouseUp:
    case Type::otherMouseDown:
    case Type::otherMouseUp:
        if (!updateMouseVisibilityWhenInside(pointer)) return;
        if (delegate_ != nullptr) delegate_->sendMouseEvent(event);
        return;
    case Type::scrollWheel:
        if (delegate_ != nullptr) delegate_->sendMouseEvent(event);
        return;
    case Type::keyDown:
    case Type::keyUp:
    case Type::flagsChanged: {
        const SkiffWindow* window = skiffWindow();
        if (window == nullptr || window->cursorVisibilty() != CursorVisibility::hiddenOverView)
            NSCursorHideAddition::hideUntilMoved();
        if (delegate_ == nullptr) return;
        if (event.type == Type::keyDown) delegate_->keyDown(event);
        if (event.type == Type::keyUp) delegate_->keyUp(event);
        if (event.type == Type::flagsChanged) delegate_->flagsChanged(event);
        return;
    }
    }
}

void SkiffOpenGLView::announceMove(const InputEvent& event) {
    lasteventposition_ = {event.locationX, event.locationY};
    platform::NotificationCenter::defaultCenter().post(QBXMouseLocationChangedNotification, &context_,
                                                       lasteventposition_.toValue());
}

// ---- the local pointer ------------------------------------------------------------------------

bool SkiffOpenGLView::frameContains(QPointF pointer) const {
    const QPointF local = mapFromGlobal(pointer);
    return local.x() >= 0 && local.y() >= 0 && local.x() < width() && local.y() < height();
}

bool SkiffOpenGLView::updateMouseVisibilityWhenInside(QPointF pointer) {
    const QWidget* top = window();
    const bool inside = top->isActiveWindow() && top->focusWidget() == this && frameContains(pointer);
    if (!inside) {
        if (lastmouselocationinside_) NSCursorHideAddition::unhideForSure();
        lastmouselocationinside_ = false;
        return false;
    }
    const SkiffWindow* window = skiffWindow();
    switch (window != nullptr ? window->cursorVisibilty() : CursorVisibility::normal) {
    case CursorVisibility::hiddenOverView:
        if (!lastmouselocationinside_) NSCursorHideAddition::hideForSure();
        break;
    case CursorVisibility::hiddenAfterPause:
        startMouseHideTimer();
        if (!lastmouselocationinside_) NSCursorHideAddition::unhideForSure();
        break;
    default:
        if (!lastmouselocationinside_) NSCursorHideAddition::unhideForSure();
        break;
    }
    lastmouselocationinside_ = true;
    return true;
}

void SkiffOpenGLView::addTracking() {
    setMouseTracking(true);
    updateMouseVisibilityWhenInside(QCursor::pos());
}

void SkiffOpenGLView::removeTracking() {
    setMouseTracking(false);
    stopMouseHideTimerAndMakeVisible();
    // The pointer shows now, whatever the last check found: the next check over the view must
    // hide it again in cursor mode 1.
    lastmouselocationinside_ = false;
}

// Re-arming moves the firing time of the one timer.
void SkiffOpenGLView::startMouseHideTimer() { mousehideTimer_.start(); }

void SkiffOpenGLView::stopMouseHideTimerAndMakeVisible() {
    mousehideTimer_.stop();
    NSCursorHideAddition::unhideForSure();
}

void SkiffOpenGLView::mousehideTimerFired() {
    NSCursorHideAddition::unhideForSure();
    if (frameContains(QCursor::pos())) NSCursorHideAddition::hideUntilMoved();
}

}  // namespace teleskiff
