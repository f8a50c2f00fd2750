#pragma once

#include "InputEvent.h"
#include "SkiffOpenGLView.h"
#include "SkiffWindowDelegate.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>

class QAction;
class QRect;

namespace platform {
class Defaults;
}

namespace teleskiff {

class PCEventManager;

// The window of one remote connection, in one of two forms: a decorated, resizable window with a
// menu bar of the connection's commands and a "Window" menu (the host list window first, then
// the connection windows), or a frameless window over the whole primary screen.
// It carries the settings its view reads (invasive keyboard, full-screen form, cursor mode),
// decides which key combinations reach its commands and which go to the server, and carries out
// the commands. The commands are actions with Super shortcuts, added to the window itself so
// that they work in both forms.
//
// The content view is not owned: its owner moves it from window to window when the form changes,
// and a window that goes lets its view go first. Closing the window frees it. Main thread only.
class SkiffWindow : public QMainWindow {
    Q_OBJECT

public:
    enum class Form { windowed, fullScreen };

    enum class CursorVisibility : std::int32_t {
        normal = 0,
        hiddenOverView = 1,    // hidden while it is over the view
        hiddenAfterPause = 2,  // hidden once it stopped over the view for a moment
    };

    enum class Command {
        halfSize,
        actualSize,
        doubleSize,
        toggleFullscreen,
        sendCtrlAltDelete,
        smartZoom,
        paste,
        quit,
        close,
    };
    static constexpr std::size_t commandCount = 9;

    // The windowed form gives the view `contentRect` on the screen, with the menu bar above it;
    // the full-screen form covers `contentRect` (the primary screen's geometry). `preferences` holds "smartzoomenabled" and outlives the window.
    SkiffWindow(Form form, const QRect& contentRect, platform::Defaults& preferences);
    ~SkiffWindow() override;

    void setInvasive(bool invasive) { isinvasive_ = invasive; }
    bool isInvasive() const { return isinvasive_; }
    void setFullScreenWindow(bool fullScreen);
    bool isFullScreenWindow() const { return isfullscreenwindow_; }
    void setCursorVisibilty(CursorVisibility mode) { cursorvisibilty_ = mode; }
    CursorVisibility cursorVisibilty() const { return cursorvisibilty_; }

    // A frameless window takes the keyboard like any other.
    bool canBecomeKeyWindow() const { return true; }
    bool canBecomeMainWindow() const { return true; }

    // Not owned; cleared before the delegate goes.
    void setDelegate(SkiffWindowDelegate* delegate) { delegate_ = delegate; }
    SkiffWindowDelegate* delegate() const { return delegate_; }

    // Takes the view out of the window it was in, if any.
    void setContentView(SkiffOpenGLView* view);
    SkiffOpenGLView* contentView() const { return contentView_; }

    // Called by the view with each key event that reached it: the actions' shortcuts have had
    // their turn already, unless the window is invasive. Answers whether the event was handled.
    bool performKeyEquivalent(const platform::InputEvent& event);

    void halfSize();
    void actualSize();
    void doubleSize();
    void toggleFullscreen();
    void sendCtrlAltDelete();

    // The smart-zoom item has no effect of its own: it shows and sets "smartzoomenabled".
    bool validateMenuItem(Command command) const;
    // Enables each action as validateMenuItem says, and checks the smart-zoom item as the
    // preference says. Runs when the window activates, when one of its menus opens, when the
    // form changes, and before the actions' shortcuts see a key.
    void validateMenuItems();

    QAction& action(Command command) const { return *actions_[static_cast<std::size_t>(command)]; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void makeActions();
    void makeMenuBar();
    void placeWindowed(const QRect& contentRect);
    void placeFullScreen(const QRect& screenRect);
    void askDelegateForSize(SkiffWindowDelegate::PresetSize size);
    void askDelegateToToggleLater();
    PCEventManager* ctrlAltDeleteTarget() const;

    bool isinvasive_ = false;
    bool isfullscreenwindow_ = false;
    CursorVisibility cursorvisibilty_ = CursorVisibility::normal;

    SkiffWindowDelegate* delegate_ = nullptr;
    QPointer<SkiffOpenGLView> contentView_;
    platform::Defaults& preferences_;
    std::array<QAction*, commandCount> actions_{};
};

}  // namespace teleskiff
