#pragma once

#include <QObject>

#include <vector>

namespace teleskiff {

class SkiffWindow;

// The connection windows open in this process, in the order they were made: the host list
// window's "Window" menu lists them, and the start-up's visibility check walks them. A window is
// listed from its construction until it is closed or destroyed. Main thread only.
class SkiffWindowList : public QObject {
    Q_OBJECT

public:
    static SkiffWindowList& shared();

    const std::vector<SkiffWindow*>& windows() const { return windows_; }

signals:
    // A window was listed or left the list.
    void changed();

private:
    friend class SkiffWindow;

    SkiffWindowList() = default;
    void add(SkiffWindow* window);
    void remove(SkiffWindow* window);

    std::vector<SkiffWindow*> windows_;
};

}  // namespace teleskiff
