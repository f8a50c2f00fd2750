#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QMenu;
class QWidget;

namespace teleskiff {

// The host list window's "Window" menu: one item per open connection window, titled with the
// window's title as plain text, which brings that window to the front. The connection windows
// keep their own list; the menu asks for it each time it opens.
class WindowMenu : public QObject {
    Q_OBJECT

public:
    using WindowList = std::function<std::vector<QWidget*>()>;

    explicit WindowMenu(QMenu* menu);

    // Where the menu finds the open connection windows; none until it is set.
    void setWindowList(WindowList windows);

    // Rebuilds the items; also runs before the menu shows.
    void update();

private:
    QPointer<QMenu> menu_;
    WindowList windows_;
};

}  // namespace teleskiff
