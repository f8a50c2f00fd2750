#pragma once

#include <QObject>

#include <functional>

namespace forgekit {

// Turns the toolkit's mouse events on one widget into a control's events: MouseEnter,
// MouseExit, MouseDown and MouseUp. A MouseDown handler that returns true takes the press; only
// then does the release come as MouseUp, wherever the pointer is by then.
class MouseEventRelay : public QObject {
public:
    std::function<void()> mouseEnter;
    std::function<void()> mouseExit;
    std::function<bool(int x, int y)> mouseDown;
    std::function<void(int x, int y)> mouseUp;

    explicit MouseEventRelay(QObject* watched);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool pressTaken_ = false;
};

}  // namespace forgekit
