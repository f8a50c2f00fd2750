/*
 * Watches a connection window's resize events. A resize that differs from the size last expected
 * is taken as the user's and is bounded again with the Shift and Control state queried at that
 * moment. The result becomes the new expected size before the window is resized to it, so the
 * resize event that follows is passed over. The window's maximum size is set again on each such
 * resize.
 */
#include "LiveResizeBounding.h"

#include "SkiffWindow.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QResizeEvent>

#include <cmath>

namespace teleskiff {

namespace {

using Size = ConnectionWindowGeometry::Size;

QSize wholePixels(Size size) {
    // Each side is rounded to the nearest whole pixel.
    return {static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height))};
}

}  // namespace

LiveResizeBounding::LiveResizeBounding(SkiffWindow& window, SizeSource maximumViewport, SizeSource framebuffer)
    : QObject(&window),
      window_(window),
      maximumViewport_(std::move(maximumViewport)),
      framebuffer_(std::move(framebuffer)),
      expectedSize_(window.size()) {
    // Parented to the window, the filter lives as long as the window does.
    window.installEventFilter(this);
}

Size LiveResizeBounding::decorations(SkiffWindow& window) {
    // In full screen, or without a menu widget, nothing is added; otherwise the menu's height for
    // the window's current width is added above the view.
    if (window.isFullScreenWindow() || window.menuWidget() == nullptr) return {0, 0};
    return {0, static_cast<float>(window.menuWidget()->heightForWidth(window.width()))};
}

bool LiveResizeBounding::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Resize && !window_.isFullScreenWindow()) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        if (size != expectedSize_) userResized(size);
    }
    // Returning false lets every event continue to the window unchanged.
    return false;
}

void LiveResizeBounding::userResized(QSize size) {
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    const Size maximumViewport = maximumViewport_();
    const Size frameDecorations = decorations(window_);
    const ConnectionWindowGeometry::LiveResize resize{
        .proposedFrame = {static_cast<float>(size.width()), static_cast<float>(size.height())},
        .decorations = frameDecorations,
        .maximumViewport = maximumViewport,
        .framebuffer = framebuffer_(),
        .shift = held.testFlag(Qt::ShiftModifier),
        .control = held.testFlag(Qt::ControlModifier),
    };
    const QSize bounded = wholePixels(ConnectionWindowGeometry::boundedFrameSize(resize));
    // Set before resize(), so the resize event this causes matches and is not bounded again.
    expectedSize_ = bounded;
    // The maximum is the viewport plus decorations, widened to the bounded size because a snapped
    // side may exceed the viewport.
    window_.setMaximumSize(wholePixels({maximumViewport.width + frameDecorations.width,
                                        maximumViewport.height + frameDecorations.height})
                               .expandedTo(bounded));
    if (bounded != size) window_.resize(bounded);
}

}  // namespace teleskiff
