#include "ControllerWindow.h"

#include "FullScreenWindow.h"
#include "ViewPlayController.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWindow>

namespace cinebrook {

ControllerWindow::ControllerWindow(QWidget* transientFor)
    : FadingWindow(fadeDurationMilliseconds, nullptr, transientFor) {
    setObjectName(QStringLiteral("controllerWindow"));
    closeTimer_.setSingleShot(true);
    closeTimer_.setTimerType(Qt::PreciseTimer);
    connect(&closeTimer_, &QTimer::timeout, this, &ControllerWindow::closeWithTimer);
}

ControllerWindow::~ControllerWindow() {
    if (isObservingFullScreen_) platform::NotificationCenter::defaultCenter().removeObserver(fullScreenToken_);
    clearCloseTimer();
    showCursor();
}

void ControllerWindow::awakeFromNib() {
    clearCloseTimer();
    if (isObservingFullScreen_) return;
    fullScreenToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        FullScreenWindow::windowFullScreenDidChangedNotification, nullptr,
        [this](const platform::Notification&) { handleWindowFullScreenDidChanged(); });
    isObservingFullScreen_ = true;
}

bool ControllerWindow::isFullScreenPlayerWindow() const {
    return viewPlayController_ && viewPlayController_->isFullScreenPlayerWindow();
}

void ControllerWindow::open() {
    FadingWindow::open();
    setCursorIsShow(true);
    if (!isFullScreenPlayerWindow()) return;
    createMouseTracking();
    if (isMouseOutside()) startCloseTimer();
}

void ControllerWindow::windowDidClose() {
    FadingWindow::windowDidClose();
    removeMouseTracking();
    clearCloseTimer();
    setCursorIsShow(false);
}

// Without a countdown under way (the pointer came in) it starts one rather than close.
void ControllerWindow::closeWithTimer() {
    if (!isFullScreenPlayerWindow()) return;
    if (isCloseTimer_) close();
    else startCloseTimer();
}

void ControllerWindow::startCloseTimer() {
    clearCloseTimer();
    isCloseTimer_ = true;
    closeTimer_.start(closeTimerMilliseconds);
}

void ControllerWindow::clearCloseTimer() {
    isCloseTimer_ = false;
    closeTimer_.stop();
}

// The window's own enter and leave events stand for a tracking area over it, which exists
// only in full screen.
void ControllerWindow::createMouseTracking() {
    removeMouseTracking();
    if (isFullScreenPlayerWindow()) isMouseTracking_ = true;
}

void ControllerWindow::removeMouseTracking() { isMouseTracking_ = false; }

void ControllerWindow::enterEvent(QEnterEvent* event) {
    if (isMouseTracking_ && isFullScreenPlayerWindow()) clearCloseTimer();
    FadingWindow::enterEvent(event);
}

void ControllerWindow::leaveEvent(QEvent* event) {
    if (isMouseTracking_ && isFullScreenPlayerWindow()) startCloseTimer();
    FadingWindow::leaveEvent(event);
}

void ControllerWindow::moveEvent(QMoveEvent* event) {
    if (isMouseTracking_) createMouseTracking();
    FadingWindow::moveEvent(event);
}

void ControllerWindow::resizeEvent(QResizeEvent* event) {
    if (isMouseTracking_) createMouseTracking();
    FadingWindow::resizeEvent(event);
}

// Full screen may also have put the player window over this one, where no window manager
// keeps this one above.
void ControllerWindow::handleWindowFullScreenDidChanged() {
    if (isFullScreenPlayerWindow()) {
        createMouseTracking();
        if (isMouseOutside()) startCloseTimer();
        setCursorIsShow(isVisible());
        if (isVisible()) raise();
    } else {
        removeMouseTracking();
        clearCloseTimer();
        setCursorIsShow(true);
    }
}

bool ControllerWindow::isMouseOutside() const { return !frameGeometry().contains(QCursor::pos()); }

void ControllerWindow::setCursorIsShow(bool show) {
    if (isFullScreenPlayerWindow() && !show) hideCursorUntilMouseMoves();
    else showCursor();
}

// One blank override cursor at most, taken away at the first movement of the pointer over any
// of the program's windows.
void ControllerWindow::hideCursorUntilMouseMoves() {
    if (isCursorHidden_) return;
    isCursorHidden_ = true;
    cursorHiddenAt_ = QCursor::pos();
    QApplication::setOverrideCursor(Qt::BlankCursor);
    qApp->installEventFilter(this);
}

void ControllerWindow::showCursor() {
    if (!isCursorHidden_) return;
    isCursorHidden_ = false;
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

// The windows hear every movement, whether or not a widget in them follows the mouse.
bool ControllerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (isCursorHidden_ && event->type() == QEvent::MouseMove && watched->isWindowType()) {
        const auto* move = static_cast<const QMouseEvent*>(event);
        if (move->globalPosition().toPoint() != cursorHiddenAt_) showCursor();
    }
    return FadingWindow::eventFilter(watched, event);
}

}  // namespace cinebrook
