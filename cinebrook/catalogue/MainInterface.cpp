/*
 * Builds the object graph in a fixed order: the controllers are bound to the delegate's context
 * first, then the main window is created and handed to the delegate, and then its menu actions are
 * wired. Quitting, from the menu or by closing the last window, goes through the delegate's
 * applicationShouldTerminate, and only a TerminateNow answer ends the event loop.
 */
#include "MainInterface.h"

#include <QAction>
#include <QCoreApplication>

namespace cinebrook {

MainInterface::MainInterface(AlertPresenter& alerts) : appDelegate_(alerts) {
    bindControllers();
    mainWindow_ = std::make_unique<MainWindow>();
    appDelegate_.setMainWindow(mainWindow_.get());
    connectCommands();
}

void MainInterface::bindControllers() {
    platform::objectstore::ObjectContext* context = appDelegate_.managedObjectContext();
    filelistArrayController_.setContext(context);
    applistArrayController_.setContext(context);
    playlistTreeController_.setContext(context);
    tbArrayController_.setFilelistArrayController(&filelistArrayController_);
    tbArrayController_.setApplistArrayController(&applistArrayController_);
    tbArrayController_.setPlaylistTreeController(&playlistTreeController_);
    tbArrayController_.setAppDelegate(&appDelegate_);
}

void MainInterface::connectCommands() {
    MainWindow& window = *mainWindow_;
    QObject::connect(window.saveAction(), &QAction::triggered, &window, [this] { appDelegate_.saveAction(); });
    QObject::connect(window.quitAction(), &QAction::triggered, &window, [this] { terminate(); });
    // The undo manager is asked for each time the action triggers rather than once at wiring.
    QObject::connect(window.undoAction(), &QAction::triggered, &window, [this] { appDelegate_.windowWillReturnUndoManager()->undo(); });
    QObject::connect(window.redoAction(), &QAction::triggered, &window, [this] { appDelegate_.windowWillReturnUndoManager()->redo(); });
    // The window uses terminate's answer, so a refused quit leaves the window open.
    window.setLastWindowCloseHandler([this] { return terminate(); });
}

bool MainInterface::terminate() {
    if (appDelegate_.applicationShouldTerminate() != Cinebrook_AppDelegate::TerminateReply::TerminateNow) return false;
    QCoreApplication::quit();
    return true;
}

}  // namespace cinebrook
