#pragma once

namespace teleskiff {

class SkiffWindow;

// What a connection window asks of the object behind it (the connection controller): the size
// and form commands, and the window's own life. Calls come on the main thread.
class SkiffWindowDelegate {
public:
    enum class PresetSize { half, actual, doubled };

    // Resize the window to show the framebuffer at this scale.
    virtual void setWindowSize(PresetSize size) = 0;
    // Replace the window with one of the other form. Called from the event loop, never from
    // inside a key or menu event of the window.
    virtual void toggleWindowSize() = 0;

    // The user closes the window; it is freed once this returns.
    virtual void windowWillClose(SkiffWindow&) {}
    // The window gained or lost the keyboard focus.
    virtual void windowDidBecomeKey(SkiffWindow&) {}
    virtual void windowDidResignKey(SkiffWindow&) {}

protected:
    ~SkiffWindowDelegate() = default;
};

}  // namespace teleskiff
