/*
 * Filters close events for the whole application. When a visible plain window is about to close
 * and no other window or dialog is still shown, it runs the quit sequence, and a cancelled quit
 * swallows the close. The filter is installed on the application object in the constructor and
 * removed in the destructor.
 */
#include "LastWindowCloseWatcher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

namespace cinebrook {

LastWindowCloseWatcher::LastWindowCloseWatcher(std::function<bool()> quitSequence, QObject* parent)
    : QObject(parent), quitSequence_(std::move(quitSequence)) {
    QCoreApplication::instance()->installEventFilter(this);
}

LastWindowCloseWatcher::~LastWindowCloseWatcher() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool LastWindowCloseWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close || !watched->isWidgetType()) return false;
    const auto& window = static_cast<const QWidget&>(*watched);
    if (!window.isWindow() || window.windowType() != Qt::Window || !window.isVisible()) return false;
    // The quit sequence runs only after the last-window test passes, so closing one of several
    // shown windows never asks.
    if (!isLastShownWindow(window) || quitSequence_()) return false;
    event->ignore();
    return true;  // the window stays, and hears nothing of the refused close
}

bool LastWindowCloseWatcher::countsAsShown(const QWidget& window) {
    const Qt::WindowType type = window.windowType();
    return window.isVisible() && (type == Qt::Window || type == Qt::Dialog);
}

bool LastWindowCloseWatcher::isLastShownWindow(const QWidget& window) {
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && countsAsShown(*other)) return false;
    return true;
}

}  // namespace cinebrook
