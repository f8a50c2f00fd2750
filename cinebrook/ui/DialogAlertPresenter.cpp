/*
 * Runs each alert as a modal dialog over the active window and returns the dialog's exec result.
 */
#include "DialogAlertPresenter.h"

#include "AlertDialog.h"

#include <QApplication>

namespace cinebrook {

int DialogAlertPresenter::runModal(const Alert& alert) {
    AlertDialog dialog(alert, QApplication::activeWindow());
    return dialog.exec();
}

}  // namespace cinebrook
