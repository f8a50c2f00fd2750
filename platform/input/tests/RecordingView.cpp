/*
 * Passes each key, mouse and wheel event the widget receives to its InputEventAdapter and records
 * what comes out, in order, for the tests to read; focus-in goes to the adapter first so it
 * rereads the held modifiers.
 */
#include "RecordingView.h"

#include "ApplicationKeyboard.h"
#include "EventLoopWait.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

namespace platform {

RecordingView::RecordingView() : adapter_(ApplicationKeyboard::layout()) {
    setFocusPolicy(Qt::StrongFocus);
    // Mouse tracking gives moves with no button held; with input methods off, keys arrive as plain
    // key presses and releases.
    setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

bool RecordingView::showWithFocus(int width, int height) {
    setGeometry(0, 0, width, height);
    show();
    // The focus is asked for only once the window is exposed on the server.
    if (!spinEventLoopUntil([this] { return windowHandle() != nullptr && windowHandle()->isExposed(); })) return false;
    // Without a window manager, activating asks the X server for the input focus directly.
    return spinEventLoopUntil([this] {
        if (!hasFocus()) activateWindow();
        return hasFocus();
    });
}

void RecordingView::keep(const std::optional<InputEvent>& event) {
    // Events the adapter has no counterpart for are neither kept nor passed to the listener.
    if (!event) return;
    events_.push_back(*event);
    if (listener_) listener_(*event);
}

void RecordingView::keyPressEvent(QKeyEvent* event) { keep(adapter_.keyEvent(*event)); }
void RecordingView::keyReleaseEvent(QKeyEvent* event) { keep(adapter_.keyEvent(*event)); }
void RecordingView::mousePressEvent(QMouseEvent* event) { keep(adapter_.mouseEvent(*event, *this)); }
void RecordingView::mouseReleaseEvent(QMouseEvent* event) { keep(adapter_.mouseEvent(*event, *this)); }
// Qt sends a quick second press as a double click; it goes to the adapter like any press.
void RecordingView::mouseDoubleClickEvent(QMouseEvent* event) { keep(adapter_.mouseEvent(*event, *this)); }
void RecordingView::mouseMoveEvent(QMouseEvent* event) { keep(adapter_.mouseEvent(*event, *this)); }
void RecordingView::wheelEvent(QWheelEvent* event) { keep(adapter_.wheelEvent(*event, *this)); }

void RecordingView::focusInEvent(QFocusEvent* event) {
    // The adapter rereads the modifiers before the widget's own focus handling.
    adapter_.focusIn();
    QWidget::focusInEvent(event);
}

// Tab and Backtab are keys like any other here.
bool RecordingView::focusNextPrevChild(bool) { return false; }

}  // namespace platform
