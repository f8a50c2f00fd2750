#pragma once

#include "ConnectionWindowGeometry.h"

#include <QObject>
#include <QSize>

#include <functional>

namespace teleskiff {

class SkiffWindow;

// Bounds the user's resizing of a windowed connection window: each resize the user makes is
// worked out again (ConnectionWindowGeometry::boundedFrameSize, with Shift and Control as they
// are held now) and the window resized again when the result differs; the window's maximum size
// follows the renderer's largest viewport. Sizes the program gives the window itself are no
// user's and stay as they are. Lives as a child of the window. Main thread only.
class LiveResizeBounding : public QObject {
    Q_OBJECT

public:
    using SizeSource = std::function<ConnectionWindowGeometry::Size()>;

    LiveResizeBounding(SkiffWindow& window, SizeSource maximumViewport, SizeSource framebuffer);

    // What the window adds around its view: the menu bar above it.
    static ConnectionWindowGeometry::Size decorations(SkiffWindow& window);

    // The program is about to give the window this size.
    void expectSize(QSize size) { expectedSize_ = size; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void userResized(QSize size);

    SkiffWindow& window_;
    SizeSource maximumViewport_;
    SizeSource framebuffer_;
    QSize expectedSize_;
};

}  // namespace teleskiff
