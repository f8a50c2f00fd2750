/*
 * Wires a repeat-mode submenu built and owned elsewhere to the "optPlayRepeat" preference.
 * awakeFromNib makes every non-separator item checkable, connects it to store its tag, and
 * refreshes the check marks each time the submenu opens.
 */
#include "MenuItemPlayRepeat.h"

#include "UserDefaultsExtension.h"

#include <QMenu>

namespace cinebrook {

namespace {

constexpr const char* playRepeatKey = "optPlayRepeat";

// An item with no "tag" property reads as 0, the same as the off mode.
int tagOf(const QAction& item) { return item.property("tag").toInt(); }

}  // namespace

MenuItemPlayRepeat::MenuItemPlayRepeat(const QString& title, QMenu& subMenu, QObject* parent)
    : QAction(title, parent), subMenu_(subMenu) {
    setObjectName(QStringLiteral("menuItemPlayRepeat"));
}

void MenuItemPlayRepeat::awakeFromNib() {
    // The items must already be in the submenu here: only those present now are made checkable and
    // connected.
    connect(&subMenu_, &QMenu::aboutToShow, this, [this] { updateMenuItem(subMenu_); });
    setMenuAction(subMenu_);
    setMenu(&subMenu_);
}

void MenuItemPlayRepeat::setMenuAction(QMenu& menu) {
    for (QAction* item : menu.actions()) {
        if (item->isSeparator()) continue;
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [item] { changePlayRepeat(*item); });
    }
}

void MenuItemPlayRepeat::updateMenuItem(QMenu& menu) {
    const int mode = userDefaultsExtension_::defaultIntValue(QString::fromLatin1(playRepeatKey));
    for (QAction* item : menu.actions())
        if (!item->isSeparator()) item->setChecked(tagOf(*item) == mode);
}

void MenuItemPlayRepeat::changePlayRepeat(const QAction& item) {
    // Only the preference is written; the check marks follow at the next opening of the submenu.
    userDefaultsExtension_::setDefaultIntValue(tagOf(item), QString::fromLatin1(playRepeatKey));
}

}  // namespace cinebrook
