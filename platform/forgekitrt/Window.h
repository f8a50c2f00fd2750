#pragma once

#include "RectControl.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace forgekit {

class MenuBar;
class WindowWidget;

// A window of the program. Each window class has one shared instance while it is open,
// reached through implicitInstance<T>(), which builds a new one when none is open:
// Layout (title and window properties), CreateControls, each control's Open event, then the
// window shows (when visible) and its Open event runs. Closing raises Event_Close, hides the
// window and destroys it soon after; the next implicitInstance<T>() builds a new one.
//
// The framework keeps the open windows in order from the front: a window comes to the front
// when it is shown or the user activates it.
class Window {
public:
    // Frame kinds: 0 a document window; 2 a dialog window (not modal unless shown so). Other
    // codes make document windows.
    static constexpr int documentFrame = 0;
    static constexpr int dialogFrame = 2;

    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    template <class T>
    static T& implicitInstance();

    // The open window at that place from the front (0 is the frontmost), else nothing.
    static Window* windowAt(int index);
    static int windowCount();
    // Destroys every window, open or closing, without Close events (at the program's end).
    static void destroyAll();

    // Window properties, as Layout applies them.
    QString title() const;
    void setTitle(const QString& title);
    void setSize(int width, int height);
    void setMinimumSize(int width, int height);
    void setMaximumSize(int width, int height);
    void setResizable(bool resizable);
    void setFrame(int frame);
    void setCloseButton(bool shown);
    void setMinimizeButton(bool shown);
    void setMaximizeButton(bool shown);
    // 0xRRGGBB; nothing: the system's background.
    void setBackColor(std::optional<std::uint32_t> rgb);
    // Whether the window shows once built.
    void setVisible(bool visible);

    const std::shared_ptr<MenuBar>& menuBar() const;
    void setMenuBar(std::shared_ptr<MenuBar> menuBar);

    // Screen pixels: the window's top left corner and the size of its content.
    int left() const;
    int top() const;
    int width() const;
    int height() const;
    void setLeft(int left);
    void setTop(int top);

    // Shows the window and brings it to the front; returns at once.
    void show();
    void close();
    bool isClosed() const;

    // Adds the control to the content under its name; the window keeps it.
    template <class T>
    T& addControl(std::unique_ptr<T> control) {
        T& added = *control;
        adoptControl(std::move(control));
        return added;
    }
    RectControl* control(const QString& name) const;
    template <class T>
    T* controlNamed(const QString& name) const {
        return dynamic_cast<T*>(control(name));
    }
    const std::vector<std::unique_ptr<RectControl>>& controls() const;

    // The toolkit window.
    QWidget* widget() const;

    // Called by the toolkit window when the user activates it.
    void becameActive();

protected:
    virtual void Layout() {}
    virtual void CreateControls() {}
    virtual void Event_Open() {}
    virtual void Event_Close() {}

private:
    void open();
    void adoptControl(std::unique_ptr<RectControl> control);
    void applyProperties();
    void applyTabOrder();
    void moveToFront();
    static void deleteClosedWindows();

    std::unique_ptr<WindowWidget> widget_;
    std::vector<std::unique_ptr<RectControl>> controls_;
    std::shared_ptr<MenuBar> menuBar_;
    int width_ = 100;
    int height_ = 100;
    int minimumWidth_ = 0;
    int minimumHeight_ = 0;
    int maximumWidth_ = QWIDGETSIZE_MAX;
    int maximumHeight_ = QWIDGETSIZE_MAX;
    bool resizable_ = true;
    int frame_ = documentFrame;
    bool closeButton_ = true;
    bool minimizeButton_ = true;
    bool maximizeButton_ = true;
    bool visible_ = true;
    bool closed_ = false;
};

template <class T>
T& Window::implicitInstance() {
    for (int index = 0; Window* window = windowAt(index); ++index)
        if (auto* typed = dynamic_cast<T*>(window)) return *typed;
    auto* created = new T();
    created->open();
    return *created;
}

}  // namespace forgekit
