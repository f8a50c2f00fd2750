/*
 * Makes the window's X11 background black on its Show event, then sets it to no background after
 * the OpenGL view's first swapped frame. Both paths go through setBlack, which remembers the state
 * it last applied, so the frames swapped after the first one change nothing.
 */
#include "BlackUntilDrawn.h"

#include <QEvent>
#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>

namespace cinebrook {

namespace {

constexpr std::uint32_t blackPixel = 0x000000;

}  // namespace

BlackUntilDrawn::BlackUntilDrawn(QWidget& window, QOpenGLWidget& view) : QObject(&window), window_(window) {
    window.installEventFilter(this);
    connect(&view, &QOpenGLWidget::frameSwapped, this, [this] { setBlack(false); });
}

// The native window exists once it is shown, and the X server maps it only afterwards.
bool BlackUntilDrawn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Show) setBlack(true);
    return QObject::eventFilter(watched, event);
}

void BlackUntilDrawn::setBlack(bool black) {
    if (black == black_) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Without X11 or a native window nothing is sent and black_ keeps its old value, so a later
    // call tries again.
    if (!x11 || !window_.testAttribute(Qt::WA_WState_Created)) return;
    black_ = black;
    xcb_connection_t* connection = x11->connection();
    const auto window = static_cast<xcb_window_t>(window_.winId());
    if (black) xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, &blackPixel);
    else {
        const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXMAP, &none);
    }
    xcb_flush(connection);
}

}  // namespace cinebrook
