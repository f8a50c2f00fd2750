#include "SkiffOpenGLView.h"

#include "ApplicationKeyboard.h"
#include "EngineLog.h"
#include "MouseEventManager.h"
#include "NSCursorHideAddition.h"
#include "NotificationCenter.h"
#include "NullEventManager.h"
#include "OpenGLWarmUp.h"
#include "RectangleValue.h"
#include "SkiffOpenGLSurface.h"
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
#include <QWindow>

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
    // The surface makes its context only when first shown; find out now whether it could (the
    // warm-up's answer when it ran).
    if (!OpenGLWarmUp::contextsCanBeMade()) {
        ENGINE_LOG_FOR(nullptr, "Could not create opengl context");
        return nullptr;
    }
    return std::unique_ptr<SkiffOpenGLView>(new SkiffOpenGLView(frame));
}

SkiffOpenGLView::SkiffOpenGLView(const QRect& frame)
    : context_([this]() -> QOpenGLContext* { return surface_->makeCurrent() ? surface_->context() : nullptr; }),
      adapter_(platform::ApplicationKeyboard::layout()) {
    // The view and the container are native windows, so the surface's window lies inside the
    // view's own: what the view's window shows is the frame.
    setAttribute(Qt::WA_NativeWindow);
    resize(frame.size());
    embedSurface();
    topLevel_ = window();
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
    // The surface goes with the base class: the context is given up while this object is whole.
    surface_->dropContext();
}

SkiffWindow* SkiffOpenGLView::skiffWindow() const { return qobject_cast<SkiffWindow*>(window()); }

// ---- context and drawing ------------------------------------------------------------------------

void SkiffOpenGLView::requestPass() {
    // A pass with nothing to draw would only count an idle tick: counted here, nothing is shown.
    if (!contextchanged_ && theRenderer_ != nullptr && !theRenderer_->frameWouldDraw()) {
        theRenderer_->render(*this);
        return;
    }
    surface_->requestPass();
}

void SkiffOpenGLView::makeCurrent() { surface_->makeCurrent(); }

void SkiffOpenGLView::doneCurrent() { surface_->doneCurrent(); }

QOpenGLContext* SkiffOpenGLView::context() const { return surface_->context(); }

bool SkiffOpenGLView::preservesFrame() const { return surface_->preservesFrame(); }

void SkiffOpenGLView::frameDrawn(const QRect& area) { surface_->frameDrawn(area); }

void SkiffOpenGLView::contextDidChange() {
    contextchanged_ = true;
    surface_->requestPass();
}

void SkiffOpenGLView::contextWillBeDestroyed() {
    platform::NotificationCenter::defaultCenter().post(QBXContextWillBeDestroyedNotification, &context_);
}

// A new top-level window gets a surface and a context of its own, made in place. Moving the
// view to another top-level makes Qt destroy the native windows of the view and the container
// and make them again; meanwhile the container hands its embedded window to the top-level
// itself, where it stays above every widget of the window at the top-left corner, and the
// container's new window no longer lets the pointer through. The old context went with the old
// surface's window, announced while that window was still there.
void SkiffOpenGLView::topLevelMayHaveChanged() {
    QWidget* top = window();
    if (top == topLevel_) return;
    topLevel_ = top;
    releaseSurface();
    embedSurface();
    contextDidChange();
}

// Every event is the view's: the container's window and the surface's let the pointer through
// to the view's window, and neither takes the focus. A widget made after its parent was shown
// shows only when told to.
void SkiffOpenGLView::embedSurface() {
    surface_ = new SkiffOpenGLSurface({
        .pass = [this] { pass(); },
        .wholeFrameNeeded = [this] { contextchanged_ = true; },
        .contextWillBeDestroyed = [this] { contextWillBeDestroyed(); },
    });
    container_ = QWidget::createWindowContainer(surface_, this);
    container_->setAttribute(Qt::WA_NativeWindow);
    container_->setAttribute(Qt::WA_TransparentForMouseEvents);
    container_->setFocusPolicy(Qt::NoFocus);
    container_->winId();
    container_->windowHandle()->setFlag(Qt::WindowTransparentForInput);
    container_->setGeometry(rect());
    if (isVisible()) container_->show();
}

// The container takes the surface with it.
void SkiffOpenGLView::releaseSurface() {
    surface_->dropContext();
    delete container_;
    container_ = nullptr;
    surface_ = nullptr;
}

void SkiffOpenGLView::pass() {
    if (contextchanged_) {
        contextchanged_ = false;
        postContextDidResize();
    } else if (theRenderer_ != nullptr) {
        renderFrame();
    }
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
        const bool handled = QWidget::event(event);
        topLevelMayHaveChanged();
        addTracking();
        return handled;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void SkiffOpenGLView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    container_->setGeometry(rect());
    contextDidChange();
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
    QWidget::leaveEvent(event);
    if (hasMouseTracking()) updateMouseVisibilityWhenInside(QCursor::pos());
}

void SkiffOpenGLView::focusInEvent(QFocusEvent* event) {
    adapter_.focusIn();
    QWidget::focusInEvent(event);
    contextDidChange();
    addTracking();
}

void SkiffOpenGLView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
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
