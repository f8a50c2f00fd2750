#pragma once

#include <QMainWindow>
#include <QRect>

namespace cinebrook {

// The player window: the movie view above a bar of buttons. Full screen happens in this same
// window, covering its screen with the menu bar hidden and the bar hidden or shown; Escape and
// closing leave it. Always on top is kept as a window level of its own (normal or modal panel),
// since X11 cannot be asked for one. Every change between windowed and full screen posts
// "windowFullScreenDidChanged", leaving full screen "windowFullScreenDidClosed", both with the
// window as object, and closing posts both once more. Quitting the program closes the window
// in either state. Main thread only.
class FullScreenWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr const char* windowFullScreenDidChangedNotification = "windowFullScreenDidChanged";
    static constexpr const char* windowFullScreenDidClosedNotification = "windowFullScreenDidClosed";

    enum class WindowLevel { normal, modalPanel };

    explicit FullScreenWindow(QWidget* parent = nullptr);
    ~FullScreenWindow() override;

    // The bar under the movie; in full screen it shows only while showController() holds.
    void setControllerBar(QWidget* bar) { controllerBar_ = bar; }
    // Shows the text as it is: Qt would take "[*]" in a title for the modified marker.
    void setPlainWindowTitle(const QString& title);
    // Raises the window and, over it, the windows that float over it: where no window manager
    // keeps them above, nothing else would when the window comes forward without the keyboard.
    void orderFront();

    // Windowed to full screen keeps the windowed frame to come back to; full screen again keeps
    // the first one.
    void setFullScreen(bool isFull);
    // Windowed: full screen without the bar. Full screen: windowed again.
    void changeFullScreen();
    // Full screen: shows or hides the bar. Windowed: full screen with the bar.
    void changeFullScreenWithHideController();
    // For timers that hide the bar: nothing while windowed.
    void changeFullScreenWithHideControllerWithTimer();
    void changeTopScreen() { changeWindowLevel(); }
    void changeWindowLevel();
    void restoreWindowLevel();
    void postWindowFullScreenChangedNotification();
    void postWindowFullScreenClosedNotification();

    // The window's own full-screen state; the widget's and the native window's follow it.
    bool isFullScreen() const { return isFullScreen_; }
    void setIsFullScreen(bool isFullScreen) { isFullScreen_ = isFullScreen; }
    bool showController() const { return showController_; }
    void setShowController(bool showController) { showController_ = showController; }
    bool isTopScreen() const { return isTopScreen_; }
    void setIsTopScreen(bool isTopScreen) { isTopScreen_ = isTopScreen; }
    WindowLevel level() const { return level_; }
    const QRect& oldRect() const { return oldRect_; }

signals:
    // The window closes (a close in full screen only leaves full screen and does not close it).
    void windowWillClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setLevel(WindowLevel level);
    void applyFullScreenGeometry();
    void showWindowedParts(bool shown);
    void afterClose();

    bool isFullScreen_ = false;
    QRect oldRect_;
    bool showController_ = true;
    bool isTopScreen_ = false;
    WindowLevel level_ = WindowLevel::normal;
    QWidget* controllerBar_ = nullptr;  // a child of the window
};

}  // namespace cinebrook
