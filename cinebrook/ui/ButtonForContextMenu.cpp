#include "ButtonForContextMenu.h"

#include <QMenu>
#include <QMouseEvent>

namespace cinebrook {

ButtonForContextMenu::ButtonForContextMenu(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The right button is handled here; Qt's own context menu request would come on top.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

QMenu* ButtonForContextMenu::menuForEvent() const { return isEnabled() ? menu_.data() : nullptr; }

void ButtonForContextMenu::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    event->accept();
    QMenu* menu = menuForEvent();
    if (!menu) return;
    setDown(true);
    connect(menu, &QMenu::aboutToHide, this, [this] { setDown(false); }, Qt::SingleShotConnection);
    menu->popup(event->globalPosition().toPoint());
}

}  // namespace cinebrook
