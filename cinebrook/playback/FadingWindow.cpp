/*
 * Fades a window's opacity in on open and out on close. Only the end of a fade-out triggers the
 * real close: animationDidEnd sets isClosingForReal_ around QWidget::close, so closeEvent can tell
 * it apart from a close coming from outside. That outside close stops the fade and queues
 * windowDidClose instead. The fade_ pointer tracks the current animation so that a new fade can
 * stop it.
 */
#include "FadingWindow.h"

#include "NotificationCenter.h"

#include <QCloseEvent>
#include <QEasingCurve>
#include <QMetaObject>
#include <QPropertyAnimation>
#include <QScreen>

#include <cmath>

namespace cinebrook {

FadingWindow::FadingWindow(int fadeMilliseconds, const char* closedNotification, QWidget* transientFor)
    : TransparentWindow(transientFor), fadeMilliseconds_(fadeMilliseconds), closedNotification_(closedNotification) {}

FadingWindow::~FadingWindow() {
    if (fade_) fade_->stop();
}

void FadingWindow::open() {
    setWindowOpacity(0.0);
    makeKeyAndOrderFront();
    fadeInWindow();
}

void FadingWindow::close() { fadeOutWindow(); }

// Example: an available area of 1920x1080 at (0,0) with a share of 0.5x0.5 gives 960x540, centred
// at (480,270). Without centring, the window keeps its current top-left corner.
QRect FadingWindow::frameForScreenShare(const QRect& availableArea, const QSizeF& share, const QRect& current, bool centre) {
    const QSize size(static_cast<int>(std::lround(availableArea.width() * share.width())),
                     static_cast<int>(std::lround(availableArea.height() * share.height())));
    if (!centre) return {current.topLeft(), size};
    const QPoint origin(availableArea.left() + (availableArea.width() - size.width()) / 2,
                        availableArea.top() + (availableArea.height() - size.height()) / 2);
    return {origin, size};
}

void FadingWindow::setWindowRect(const QSizeF& share, bool centre) {
    const QScreen* screen = this->screen();
    if (!screen) return;
    setGeometry(frameForScreenShare(screen->availableGeometry(), share, geometry(), centre));
}

bool FadingWindow::isFading() const { return fade_ && fade_->state() == QAbstractAnimation::Running; }

bool FadingWindow::isClosing() const { return isFading() && fade_->endValue().toReal() == 0.0; }

void FadingWindow::fadeInWindow() { startFade(1.0); }

// QAbstractAnimation emits finished only when an animation reaches its end, not on stop(). So an
// open() during the fade-out stops it and the close never happens.
void FadingWindow::fadeOutWindow() {
    QPropertyAnimation* fade = startFade(0.0);
    connect(fade, &QPropertyAnimation::finished, this, &FadingWindow::animationDidEnd);
}

// The animation deletes itself when it stops; the window only keeps track of it to stop it.
QPropertyAnimation* FadingWindow::startFade(qreal to) {
    // With DeleteWhenStopped, stopping the old animation deletes it, and the QPointer then reads
    // null.
    if (fade_) fade_->stop();
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(fadeMilliseconds_);
    fade->setEasingCurve(QEasingCurve::InQuad);
    fade->setEndValue(to);
    fade_ = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    return fade;
}

void FadingWindow::animationDidEnd() {
    isClosingForReal_ = true;
    QWidget::close();
    isClosingForReal_ = false;
    windowDidClose();
}

void FadingWindow::windowDidClose() { postWindowClosedNotification(); }

void FadingWindow::postWindowClosedNotification() {
    if (closedNotification_) platform::NotificationCenter::defaultCenter().post(closedNotification_, this);
}

void FadingWindow::closeEvent(QCloseEvent* event) {
    emit windowWillClose();
    TransparentWindow::closeEvent(event);
    if (isClosingForReal_) return;
    if (fade_) fade_->stop();
    // Queued, so windowDidClose runs after the close event has been fully handled.
    QMetaObject::invokeMethod(this, &FadingWindow::windowDidClose, Qt::QueuedConnection);
}

}  // namespace cinebrook
