/*
 * Gives a window two window-scoped shortcuts, the standard Close and Cancel keys, each of which
 * calls the window's close().
 */
#include "WindowCloseKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace cinebrook {

void WindowCloseKeys::install(QWidget& window) {
    for (const QKeySequence::StandardKey keys : {QKeySequence::Close, QKeySequence::Cancel})
        new QShortcut(keys, &window, &window, &QWidget::close, Qt::WindowShortcut);
}

}  // namespace cinebrook
