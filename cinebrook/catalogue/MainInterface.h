#pragma once

#include "ArrayController.h"
#include "Cinebrook_AppDelegate.h"
#include "MainWindow.h"
#include "TBArrayController.h"
#include "TreeController.h"

#include <memory>

namespace cinebrook {

class AlertPresenter;

// Cinebrook's object graph, made in code: the application delegate, TBArrayController, the
// shared array and tree controllers bound to the delegate's context (which opens the store),
// and the main window with its commands. Later windows join here.
class MainInterface {
public:
    explicit MainInterface(AlertPresenter& alerts);
    MainInterface(const MainInterface&) = delete;
    MainInterface& operator=(const MainInterface&) = delete;

    Cinebrook_AppDelegate& appDelegate() { return appDelegate_; }
    TBArrayController& tbArrayController() { return tbArrayController_; }
    ArrayController& filelistArrayController() { return filelistArrayController_; }
    ArrayController& applistArrayController() { return applistArrayController_; }
    TreeController& playlistTreeController() { return playlistTreeController_; }
    MainWindow& mainWindow() { return *mainWindow_; }

    // The quit command: runs the quit sequence and, when it lets the program go, ends the
    // event loop. True when quitting.
    bool terminate();

private:
    void bindControllers();
    void connectCommands();

    Cinebrook_AppDelegate appDelegate_;
    TBArrayController tbArrayController_;
    ArrayController filelistArrayController_{QStringLiteral("filelist")};
    ArrayController applistArrayController_{QStringLiteral("applist")};
    TreeController playlistTreeController_{QStringLiteral("playlist"), QStringLiteral("parent")};
    std::unique_ptr<MainWindow> mainWindow_;
};

}  // namespace cinebrook
