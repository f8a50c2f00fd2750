#include "TransparentWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace cinebrook {

TransparentWindow::TransparentWindow(QWidget* transientFor) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setWindowOpacity(1.0);
    setTransientFor(transientFor);
}

TransparentWindow::~TransparentWindow() = default;

void TransparentWindow::setTransientFor(QWidget* window) {
    if (transientFor_) transientFor_->removeEventFilter(this);
    transientFor_ = window;
    if (transientFor_) transientFor_->installEventFilter(this);
}

QPoint TransparentWindow::limitedDragOrigin(const QPoint& wanted, const QRect& availableArea) {
    return {wanted.x(), std::max(wanted.y(), availableArea.top())};
}

void TransparentWindow::closeByKey() { QWidget::close(); }

// The window it floats over may get its native window only when first shown: the link is made
// each time this one comes forward.
void TransparentWindow::setTransientParentOfNativeWindow() {
    if (!transientFor_ || !transientFor_->windowHandle()) return;
    create();
    if (QWindow* handle = windowHandle()) handle->setTransientParent(transientFor_->windowHandle());
}

void TransparentWindow::makeKeyAndOrderFront() {
    setTransientParentOfNativeWindow();
    show();
    raise();
    activateWindow();
}

void TransparentWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        closeByKey();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TransparentWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    initialLocation_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    isDragging_ = true;
    event->accept();
}

void TransparentWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!isDragging_ || !(event->buttons() & Qt::LeftButton)) {
        isDragging_ = false;
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint wanted = event->globalPosition().toPoint() - initialLocation_;
    const QScreen* screen = this->screen();
    move(screen ? limitedDragOrigin(wanted, screen->availableGeometry()) : wanted);
    event->accept();
}

void TransparentWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) isDragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

// Without a window manager nothing keeps a window above another: when the window it floats over
// comes forward (shown, activated, or raised and telling of its new place in the stacking), this
// one comes forward again, without taking the keyboard.
bool TransparentWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == transientFor_ && isVisible() &&
        (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange))
        raise();
    return QWidget::eventFilter(watched, event);
}

}  // namespace cinebrook
