/*
 * Relays the watched widget's enter and leave events and its left-button presses and releases to
 * the optional handlers, each run through Application::runHandler. A press is consumed only when
 * the MouseDown handler returns true. That remembered answer decides whether the matching release
 * becomes MouseUp.
 */
#include "MouseEventRelay.h"

#include "Application.h"

#include <QEvent>
#include <QMouseEvent>

namespace forgekit {

// The relay is the watched object's child, so it is destroyed along with it.
MouseEventRelay::MouseEventRelay(QObject* watched) : QObject(watched) { watched->installEventFilter(this); }

bool MouseEventRelay::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
        if (mouseEnter) Application::runHandler(mouseEnter);
        return false;
    case QEvent::Leave:
        if (mouseExit) Application::runHandler(mouseExit);
        return false;
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton || !mouseDown) return false;
        const QPoint at = press->position().toPoint();
        // The handler's answer is stored so the release case can see it; returned from the filter,
        // true also keeps the widget from handling the press.
        Application::runHandler([&] { pressTaken_ = mouseDown(at.x(), at.y()); });
        return pressTaken_;
    }
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(event);
        // A release of a press that was not taken (no handler, or it returned false) passes
        // through untouched.
        if (release->button() != Qt::LeftButton || !pressTaken_) return false;
        pressTaken_ = false;
        const QPoint at = release->position().toPoint();
        if (mouseUp) Application::runHandler([&] { mouseUp(at.x(), at.y()); });
        // Consumed even without a MouseUp handler, so the release of a taken press never reaches
        // the widget.
        return true;
    }
    default:
        return false;
    }
}

}  // namespace forgekit
