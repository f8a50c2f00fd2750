#pragma once

#include "FadingWindow.h"
#include "NotificationCenter.h"

#include <QPoint>
#include <QTimer>

namespace cinebrook {

class ViewPlayController;

// The floating window of the playback controller panel. It fades in and out in 0.3 s and
// announces no close. While the player is in full screen it hides itself: 3.0 s after the
// pointer left it, or after it opened or full screen began with the pointer elsewhere, unless
// the pointer comes back first; and once it has closed there, the pointer is hidden until it
// next moves. Leaving full screen stops the countdown and leaves the window as it is.
// Main thread only.
class ControllerWindow : public FadingWindow {
    Q_OBJECT

public:
    static constexpr int fadeDurationMilliseconds = 300;
    static constexpr int closeTimerMilliseconds = 3000;

    explicit ControllerWindow(QWidget* transientFor = nullptr);
    ~ControllerWindow() override;

    // The panel's controller, which knows whether the player is in full screen.
    void setViewPlayController(const ViewPlayController* viewPlayController) { viewPlayController_ = viewPlayController; }
    // Set-up once made: no countdown, full-screen changes followed.
    void awakeFromNib();

    void open() override;
    void closeWithTimer();
    void setCursorIsShow(bool show);

    bool isCloseTimer() const { return isCloseTimer_; }
    void setIsCloseTimer(bool isCloseTimer) { isCloseTimer_ = isCloseTimer; }
    void startCloseTimer();
    void clearCloseTimer();
    const QTimer& closeTimer() const { return closeTimer_; }

    void createMouseTracking();
    void removeMouseTracking();
    bool isMouseTracking() const { return isMouseTracking_; }
    // The pointer has been hidden until it moves, and has not moved since.
    bool isCursorHiddenUntilMouseMoves() const { return isCursorHidden_; }

    bool isFullScreenPlayerWindow() const;

protected:
    void windowDidClose() override;
    void postWindowClosedNotification() override {}

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleWindowFullScreenDidChanged();
    bool isMouseOutside() const;
    void hideCursorUntilMouseMoves();
    void showCursor();

    const ViewPlayController* viewPlayController_ = nullptr;
    bool isCloseTimer_ = false;
    QTimer closeTimer_;
    bool isMouseTracking_ = false;
    bool isCursorHidden_ = false;
    QPoint cursorHiddenAt_;
    platform::NotificationCenter::Token fullScreenToken_{};
    bool isObservingFullScreen_ = false;
};

}  // namespace cinebrook
