/*
 * A push button that opens its menu on a left or right press, at a point just under its lower-left
 * corner, and stays pressed until the menu hides.
 */
#include "ButtonForMenu.h"

#include <QMenu>
#include <QMouseEvent>

namespace cinebrook {

ButtonForMenu::ButtonForMenu(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

QMenu* ButtonForMenu::menuForEvent() const { return isEnabled() ? menu_.data() : nullptr; }

// Example: for a button 24 pixels high the menu opens at (2, 28) in the button's coordinates.
QPoint ButtonForMenu::menuLocation() const { return mapToGlobal(QPoint(2, height() + 4)); }

void ButtonForMenu::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Other buttons are accepted too, but do nothing.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) popUpMenu();
}

// The press already did everything; a release must not click the button as well.
void ButtonForMenu::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void ButtonForMenu::popUpMenu() {
    QMenu* menu = menuForEvent();
    if (!menu) return;
    setDown(true);
    // The connection is single-shot, so each opening adds one handler that removes itself after it
    // runs.
    connect(menu, &QMenu::aboutToHide, this, [this] { setDown(false); }, Qt::SingleShotConnection);
    menu->popup(menuLocation());
}

}  // namespace cinebrook
