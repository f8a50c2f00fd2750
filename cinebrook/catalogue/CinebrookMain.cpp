/*
 * Starts the Qt application and sets its name and log identity, builds the object graph around a
 * dialog-based alert presenter, shows the main window and runs the event loop.
 */
#include "DialogAlertPresenter.h"
#include "Log.h"
#include "MainInterface.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cinebrook"));
    // The main window decides what closing it means (MainWindow::setLastWindowCloseHandler).
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setLogIdentity("cinebrook");

    cinebrook::DialogAlertPresenter alerts;
    cinebrook::MainInterface interface(alerts);
    interface.mainWindow().show();
    return QApplication::exec();
}
