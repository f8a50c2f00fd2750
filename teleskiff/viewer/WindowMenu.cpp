/*
 * Keeps a Qt menu filled with one checkable item per window that the supplied list function
 * returns. The items are rebuilt each time the menu is about to show and whenever the list
 * function is replaced. The active window's item is checked, and choosing an item restores, raises
 * and activates its window.
 */
#include "WindowMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace teleskiff {

namespace {

// Menu texts take "&" as the mark of a mnemonic.
QString plainMenuText(const QString& title) {
    QString text = title;
    // Doubling each ampersand makes Qt show it literally: a title "R&D" becomes "R&&D", which
    // displays as "R&D" with no mnemonic.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

WindowMenu::WindowMenu(QMenu* menu) : QObject(menu), menu_(menu) {
    connect(menu, &QMenu::aboutToShow, this, &WindowMenu::update);
}

void WindowMenu::setWindowList(WindowList windows) {
    windows_ = std::move(windows);
    update();
}

void WindowMenu::update() {
    if (!menu_) return;
    menu_->clear();
    if (!windows_) return;
    for (QWidget* window : windows_()) {
        QAction* item = menu_->addAction(plainMenuText(window->windowTitle()));
        item->setCheckable(true);
        item->setChecked(window == QApplication::activeWindow());
        // The QPointer turns null if the window is destroyed before its item is chosen, so the
        // action then does nothing.
        const QPointer<QWidget> target(window);
        connect(item, &QAction::triggered, this, [target] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            target->raise();
            target->activateWindow();
        });
    }
}

}  // namespace teleskiff
