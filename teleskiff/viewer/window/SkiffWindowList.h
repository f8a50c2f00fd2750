#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace teleskiff {

class SkiffWindow;

// The connection windows open in this process, in the order they were made: the host list
// window's "Window" menu lists them, and the start-up's visibility check walks them. A window is
// listed from its construction until it is closed or destroyed. It also knows the program's
// host list window, which a connection window's own "Window" menu lists first, so that a host
// list the user closed can be shown again. Main thread only.
class SkiffWindowList : public QObject {
    Q_OBJECT

public:
    static SkiffWindowList& shared();

    const std::vector<SkiffWindow*>& windows() const { return windows_; }

    // Not owned; forgotten when it goes.
    void setHostListWindow(QWidget* window) { hostListWindow_ = window; }
    QWidget* hostListWindow() const { return hostListWindow_; }
    // What a "Window" menu lists: the connection windows, after the host list window when
    // `withHostList` is set and there is one.
    std::vector<QWidget*> menuWindows(bool withHostList) const;

signals:
    // A window was listed or left the list.
    void changed();

private:
    friend class SkiffWindow;

    SkiffWindowList() = default;
    void add(SkiffWindow* window);
    void remove(SkiffWindow* window);

    std::vector<SkiffWindow*> windows_;
    QPointer<QWidget> hostListWindow_;
};

}  // namespace teleskiff
