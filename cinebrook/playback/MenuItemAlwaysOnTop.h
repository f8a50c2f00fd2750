#pragma once

#include <QAction>

namespace cinebrook {

class ViewPlayer;

// The menu item that keeps the player window above other windows, with a check mark for the
// window's always-on-top mode, set at set-up and after each use of the item.
class MenuItemAlwaysOnTop : public QAction {
    Q_OBJECT

public:
    MenuItemAlwaysOnTop(const QString& title, ViewPlayer& viewPlayer, QObject* parent = nullptr);

    void awakeFromNib();
    void setMenuAction();
    void setMenuState();
    void changeTopScreen();

private:
    ViewPlayer& viewPlayer_;
};

}  // namespace cinebrook
