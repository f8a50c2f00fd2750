#include "WindowMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace teleskiff {

namespace {

// Menu texts take "&" as the mark of a mnemonic.
QString plainMenuText(const QString& title) {
    QString text = title;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

// The menu's own window keeps the keyboard until the menu has closed: the chosen window asks
// for it once the event loop is free again.
void WindowMenu::bringForward(const QPointer<QWidget>& target) {
    if (!target) return;
    if (target->isMinimized()) {
        target->showNormal();
    } else if (!target->isVisible()) {
        target->show();
    }
    target->raise();
    target->activateWindow();
    QTimer::singleShot(0, target, [target] {
        if (target && !target->isActiveWindow()) target->activateWindow();
    });
}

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
        const QPointer<QWidget> target(window);
        connect(item, &QAction::triggered, this, [target] { bringForward(target); });
    }
}

}  // namespace teleskiff
