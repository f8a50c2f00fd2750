/*
 * Follows which of the program's ordinary top-level windows was last activated and signals each
 * time that changes. It listens to the application's focus-window changes and checks the window at
 * once, so a window already focused when the tracker is made is counted.
 */
#include "MainWindowTracker.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace cinebrook {

MainWindowTracker::MainWindowTracker(QObject* parent) : QObject(parent) {
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &MainWindowTracker::windowActivated);
    windowActivated(QGuiApplication::focusWindow());
}

QWidget* MainWindowTracker::mainWindow() const {
    // A main window that is hidden reads as none but is still held, so showing it again brings it
    // back without a signal; a destroyed one clears itself through the QPointer.
    return mainWindow_ && mainWindow_->isVisible() ? mainWindow_.data() : nullptr;
}

void MainWindowTracker::windowActivated(QWindow* window) {
    // Focus leaving the program reports a null window; the last main window is kept.
    if (!window) return;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() != window) continue;
        // Dialogs, tool windows and popups have other window types and stop the search without a
        // change, as does activating the current main window again, so the signal fires only on a
        // real change.
        if (widget->windowType() != Qt::Window || widget == mainWindow_) return;
        mainWindow_ = widget;
        emit mainWindowChanged();
        return;
    }
}

}  // namespace cinebrook
