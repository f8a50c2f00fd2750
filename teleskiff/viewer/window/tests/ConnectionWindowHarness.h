#pragma once

#include "Defaults.h"
#include "ScratchFolder.h"
#include "SkiffOpenGLView.h"
#include "SkiffWindow.h"
#include "SkiffWindowDelegate.h"

#include <QPointer>
#include <QRect>
#include <QSize>

#include <memory>
#include <string>
#include <vector>

namespace platform {
class XTestInput;
}

namespace teleskiff {

// A connection window with its view, driven as the connection controller drives them: it is the
// window's delegate, switches the form by making a window of the other form and moving the view
// into it, and records the size commands. The view outlives every window it was in.
class ConnectionWindowHarness : public SkiffWindowDelegate {
public:
    struct Settings {
        SkiffWindow::Form form = SkiffWindow::Form::windowed;
        bool invasive = false;
        SkiffWindow::CursorVisibility cursor = SkiffWindow::CursorVisibility::normal;
        QSize contentSize{400, 300};
    };

    // Where the windowed form puts the view's top-left corner.
    static constexpr QPoint windowedOrigin{100, 120};

    explicit ConnectionWindowHarness(Settings settings);
    ~ConnectionWindowHarness();

    SkiffWindow& window() const { return *window_; }
    SkiffOpenGLView& view() const { return *view_; }
    platform::Defaults& preferences() { return preferences_; }

    // Shows the current window and waits until its view has the keyboard focus.
    bool showWithFocus();
    // Waits until the window has been replaced by one of the other form that has the focus.
    bool waitForForm(SkiffWindow::Form form);

    int toggles() const { return toggles_; }
    const std::vector<PresetSize>& sizeRequests() const { return sizeRequests_; }
    // What the window told its delegate about its life, in order: "key", "resign", "close".
    const std::vector<std::string>& windowEvents() const { return windowEvents_; }

    void setWindowSize(PresetSize size) override { sizeRequests_.push_back(size); }
    void toggleWindowSize() override;
    void windowWillClose(SkiffWindow&) override { windowEvents_.emplace_back("close"); }
    void windowDidBecomeKey(SkiffWindow&) override { windowEvents_.emplace_back("key"); }
    void windowDidResignKey(SkiffWindow&) override { windowEvents_.emplace_back("resign"); }

private:
    SkiffWindow* makeWindow(SkiffWindow::Form form);

    Settings settings_;
    platform::testpeers::ScratchFolder folder_;
    platform::Defaults preferences_{"Teleskiff", folder_.path()};
    std::unique_ptr<SkiffOpenGLView> view_;
    QPointer<SkiffWindow> window_;
    int toggles_ = 0;
    std::vector<PresetSize> sizeRequests_;
    std::vector<std::string> windowEvents_;
};

// Shows a plain window away from the connection window and gives it the focus.
bool activateOtherWindow(QWidget& other);

// Qt drops a pointer move to the place where it last saw the pointer, so a case that moves to
// where the case before left it would see no move at all. This rests the pointer on a small
// window of its own in the screen's corner until Qt has seen it there; false when Qt never did.
bool parkPointer(platform::XTestInput& input);

}  // namespace teleskiff
