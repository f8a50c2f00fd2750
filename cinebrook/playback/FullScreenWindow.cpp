#include "FullScreenWindow.h"

#include "NotificationCenter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

namespace cinebrook {

FullScreenWindow::FullScreenWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("playerWindow"));
    oldRect_ = geometry();
    // The program's last-window watcher hears a close before the window does and would take a
    // close in full screen for the last window going; the window answers that close first
    // (application filters run newest first, and this one comes after the watcher).
    QCoreApplication::instance()->installEventFilter(this);
}

FullScreenWindow::~FullScreenWindow() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

void FullScreenWindow::setPlainWindowTitle(const QString& title) {
    QString doubled = title;
    setWindowTitle(doubled.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

// The windows floating over this one follow its changes of stacking (TransparentWindow).
void FullScreenWindow::orderFront() {
    raise();
    QEvent restacked(QEvent::ZOrderChange);
    QCoreApplication::sendEvent(this, &restacked);
}

void FullScreenWindow::setFullScreen(bool isFull) {
    const bool wasFull = isFullScreen_;
    if (isFull && !wasFull) oldRect_ = geometry();
    isFullScreen_ = isFull;
    if (isFull) {
        showWindowedParts(false);
        // The frame comes before the state: Qt takes a frame set in full screen for the end of
        // it and drops the state, and without a window manager the state alone moves nothing.
        applyFullScreenGeometry();
        showFullScreen();
        setLevel(WindowLevel::normal);
    } else {
        showWindowedParts(true);
        showNormal();
        setGeometry(oldRect_);
        restoreWindowLevel();
        postWindowFullScreenClosedNotification();
    }
    if (isFullScreen_ != wasFull) postWindowFullScreenChangedNotification();
}

void FullScreenWindow::changeFullScreen() {
    if (isFullScreen_) {
        setFullScreen(false);
        return;
    }
    showController_ = false;
    setFullScreen(true);
}

// Windowed, the command asks for full screen with the bar: the bar-less form has a command of
// its own (changeFullScreen).
void FullScreenWindow::changeFullScreenWithHideController() {
    showController_ = !isFullScreen_ || !showController_;
    setFullScreen(true);
}

void FullScreenWindow::changeFullScreenWithHideControllerWithTimer() {
    if (isFullScreen_) changeFullScreenWithHideController();
}

void FullScreenWindow::changeWindowLevel() {
    if (level_ == WindowLevel::normal) {
        setLevel(WindowLevel::modalPanel);
        isTopScreen_ = true;
    } else {
        setLevel(WindowLevel::normal);
        isTopScreen_ = false;
    }
}

void FullScreenWindow::restoreWindowLevel() { setLevel(isTopScreen_ ? WindowLevel::modalPanel : WindowLevel::normal); }

void FullScreenWindow::postWindowFullScreenChangedNotification() {
    platform::NotificationCenter::defaultCenter().post(windowFullScreenDidChangedNotification, this);
}

void FullScreenWindow::postWindowFullScreenClosedNotification() {
    platform::NotificationCenter::defaultCenter().post(windowFullScreenDidClosedNotification, this);
}

// The level is the stays-on-top hint, changed on the native window as it is: setting the
// widget's flags would hide the window and make a new native one, and with it a new GL context
// for the movie.
void FullScreenWindow::setLevel(WindowLevel level) {
    level_ = level;
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, level == WindowLevel::modalPanel);
    if (flags == windowFlags()) return;
    overrideWindowFlags(flags);
    if (QWindow* handle = windowHandle()) handle->setFlags(flags);
}

void FullScreenWindow::applyFullScreenGeometry() {
    if (controllerBar_) controllerBar_->setVisible(showController_);
    if (const QScreen* screen = this->screen()) setGeometry(screen->geometry());
}

void FullScreenWindow::showWindowedParts(bool shown) {
    menuBar()->setVisible(shown);
    if (controllerBar_) controllerBar_->setVisible(shown);
}

// Qt quits by closing every window and gives up when one refuses, so a quit in full screen
// leaves full screen first; the close that follows is then a windowed one, which saves the
// windowed frame rather than the screen's.
bool FullScreenWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        if (isFullScreen_) setFullScreen(false);
        return false;
    }
    if (watched != this || event->type() != QEvent::Close || !isFullScreen_) return false;
    setFullScreen(false);
    afterClose();
    event->ignore();
    return true;
}

// Windowed only: the filter above answers a close in full screen.
void FullScreenWindow::closeEvent(QCloseEvent* event) {
    emit windowWillClose();
    QMainWindow::closeEvent(event);
    afterClose();
}

void FullScreenWindow::afterClose() {
    restoreWindowLevel();
    postWindowFullScreenChangedNotification();
    postWindowFullScreenClosedNotification();
}

void FullScreenWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && isFullScreen_) {
        setFullScreen(false);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace cinebrook
