#pragma once

#include <QAction>

class QMenu;

namespace cinebrook {

// The menu item that carries the submenu of repeat modes, whose items are tagged with the mode
// they choose (the "tag" property: 0 off, 1 all, 2 one). Choosing one writes "optPlayRepeat";
// when the submenu opens, the stored mode has the check mark. The item itself does nothing.
// Main thread only.
class MenuItemPlayRepeat : public QAction {
    Q_OBJECT

public:
    // The submenu, filled by whoever builds the menus, is owned by them.
    MenuItemPlayRepeat(const QString& title, QMenu& subMenu, QObject* parent = nullptr);

    void awakeFromNib();
    void setMenuAction(QMenu& menu);
    void updateMenuItem(QMenu& menu);
    static void changePlayRepeat(const QAction& item);

private:
    QMenu& subMenu_;
};

}  // namespace cinebrook
