/*
 * Keeps a checkable menu item in step with the player window's always-on-top mode; awakeFromNib
 * connects the item and sets its first check mark.
 */
#include "MenuItemAlwaysOnTop.h"

#include "ViewPlayer.h"

namespace cinebrook {

MenuItemAlwaysOnTop::MenuItemAlwaysOnTop(const QString& title, ViewPlayer& viewPlayer, QObject* parent)
    : QAction(title, parent), viewPlayer_(viewPlayer) {
    setObjectName(QStringLiteral("menuItemAlwaysOnTop"));
    setCheckable(true);
}

void MenuItemAlwaysOnTop::awakeFromNib() {
    setMenuAction();
    setMenuState();
}

void MenuItemAlwaysOnTop::setMenuAction() {
    // UniqueConnection keeps a second call from connecting the item twice, which would switch the
    // mode twice per use.
    connect(this, &QAction::triggered, this, &MenuItemAlwaysOnTop::changeTopScreen, Qt::UniqueConnection);
}

void MenuItemAlwaysOnTop::setMenuState() { setChecked(viewPlayer_.isTopScreenPlayerWindow()); }

void MenuItemAlwaysOnTop::changeTopScreen() {
    // The check mark is read back from the player view after the switch rather than flipped, so it
    // shows the mode the view actually ended in.
    viewPlayer_.changeTopScreen();
    setMenuState();
}

}  // namespace cinebrook
