/*
 * Drives connection windows for tests. The harness owns one OpenGL view and one window at a time,
 * and acts as that window's delegate. On a size toggle it closes the current window and builds one
 * of the other form around the same view. showAndFocus spins the event loop until the window is
 * exposed, then until the wanted widget or the window holds the focus; the harness and both free
 * functions use it. parkPointer moves the pointer through XTest until Qt reports a move over a
 * small window in the screen's corner.
 */
#include "ConnectionWindowHarness.h"

#include "EventLoopWait.h"
#include "XTestInput.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <stdexcept>

namespace teleskiff {

namespace {

// `focused`: the widget that must end up with the keyboard focus, or none when the window
// being active is enough.
bool showAndFocus(QWidget& window, const QWidget* focused) {
    window.show();
    // The focus is sought only once the window is exposed. The function returns false when
    // exposure never comes within the wait.
    if (!platform::spinEventLoopUntil(
            [&] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed(); }))
        return false;
    const auto done = [&] { return focused != nullptr ? focused->hasFocus() : window.isActiveWindow(); };
    // Without a window manager, activating asks the X server for the input focus directly.
    return platform::spinEventLoopUntil([&] {
        // Activation is asked for again on every turn until it takes, and is no longer sent once
        // it has.
        if (!done()) window.activateWindow();
        return done();
    });
}

}  // namespace

ConnectionWindowHarness::ConnectionWindowHarness(Settings settings) : settings_(settings) {
    // The view is made once, sized to the content, and every later window gets this same view.
    view_ = SkiffOpenGLView::create(QRect(QPoint(0, 0), settings_.contentSize));
    if (!view_) throw std::runtime_error("no OpenGL view");
    window_ = makeWindow(settings_.form);
}

ConnectionWindowHarness::~ConnectionWindowHarness() {
    // window_ is a QPointer, so it reads null if the window is already gone. The delegate is
    // cleared before deleting so the window's calls during its deletion do not reach the harness
    // as it is destroyed.
    if (window_) {
        window_->setDelegate(nullptr);
        delete window_.data();
    }
}

SkiffWindow* ConnectionWindowHarness::makeWindow(SkiffWindow::Form form) {
    // Full screen takes the primary screen's whole geometry. Windowed puts the content at
    // windowedOrigin with the set size, for example 400x300 at (100, 120).
    const QRect contentRect = form == SkiffWindow::Form::fullScreen
                                  ? QGuiApplication::primaryScreen()->geometry()
                                  : QRect(windowedOrigin, settings_.contentSize);
    auto* window = new SkiffWindow(form, contentRect, preferences_);
    window->setInvasive(settings_.invasive);
    window->setCursorVisibilty(settings_.cursor);
    window->setContentView(view_.get());
    // From here on, size commands and key, resign and close calls land in the harness's records.
    window->setDelegate(this);
    return window;
}

bool ConnectionWindowHarness::showWithFocus() { return showAndFocus(*window_, view_.get()); }

void ConnectionWindowHarness::toggleWindowSize() {
    ++toggles_;
    const SkiffWindow::Form next =
        window_->isFullScreenWindow() ? SkiffWindow::Form::windowed : SkiffWindow::Form::fullScreen;
    SkiffWindow* previous = window_;
    // Detached before closing, so this close records no "close" event and calls nothing back.
    previous->setDelegate(nullptr);
    // The old window closes before the view moves out of it, as in the connection's switch.
    previous->close();
    window_ = makeWindow(next);
    window_->show();
    window_->activateWindow();
}

bool ConnectionWindowHarness::waitForForm(SkiffWindow::Form form) {
    const bool fullScreen = form == SkiffWindow::Form::fullScreen;
    // The form is checked first, then shown and focused; the QPointer check covers a window
    // destroyed in the meantime.
    return platform::spinEventLoopUntil([&] { return window_ && window_->isFullScreenWindow() == fullScreen; }) &&
           showAndFocus(*window_, view_.get());
}

bool activateOtherWindow(QWidget& other) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A 200x100 rectangle: on a 1024x768 screen, right() is 1023 and bottom() is 767, so it sits
    // at (723, 567).
    other.setGeometry(screen.right() - 300, screen.bottom() - 200, 200, 100);
    return showAndFocus(other, nullptr);
}

namespace {

// Counts mouse moves reaching the parking widget without consuming them.
class MoveCounter : public QObject {
public:
    int moves = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove) ++moves;
        return false;
    }
};

}  // namespace

bool parkPointer(platform::XTestInput& input) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget parking(nullptr, Qt::FramelessWindowHint);
    // Shown without activating and without a frame, so parking does not take the focus from the
    // test's windows.
    parking.setAttribute(Qt::WA_ShowWithoutActivating);
    parking.setMouseTracking(true);
    parking.setGeometry(screen.right() - 20, screen.bottom() - 20, 20, 20);
    MoveCounter counter;
    parking.installEventFilter(&counter);
    parking.show();
    if (!platform::spinEventLoopUntil(
            [&] { return parking.windowHandle() != nullptr && parking.windowHandle()->isExposed(); }))
        return false;
    // Two places in turn: one of them differs from wherever the pointer was.
    int step = 0;
    return platform::spinEventLoopUntil([&] {
        if (counter.moves > 0) return true;
        // Alternates between (5, 10) and (15, 10) in the widget, so at least one of two turns
        // moves the pointer to a new place.
        const QPoint place = parking.mapToGlobal(QPoint(5 + 10 * (step++ % 2), 10));
        input.movePointer(place.x(), place.y());
        return false;
    });
}

}  // namespace teleskiff
