#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QMenu;
class QWidget;

namespace teleskiff {

// A "Window" menu: one item per window of the list it is given, titled with the window's title
// as plain text and checked for the active window; choosing one shows that window (also one the
// user closed), brings it to the front and gives it the keyboard. The list is asked for each
// time the menu opens. The host list window's menu lists the connection windows; a connection
// window's lists the host list window too.
class WindowMenu : public QObject {
    Q_OBJECT

public:
    using WindowList = std::function<std::vector<QWidget*>()>;

    explicit WindowMenu(QMenu* menu);

    // What choosing a window's item does: shows it (restored when minimised), brings it to the
    // front and gives it the keyboard, once any menu has closed. Nothing for a window gone.
    static void bringForward(const QPointer<QWidget>& window);

    // Where the menu finds the open connection windows; none until it is set.
    void setWindowList(WindowList windows);

    // Rebuilds the items; also runs before the menu shows.
    void update();

private:
    QPointer<QMenu> menu_;
    WindowList windows_;
};

}  // namespace teleskiff
