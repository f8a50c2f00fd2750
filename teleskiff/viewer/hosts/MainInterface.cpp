/*
 * Creates the viewer's windows and controllers, wires Quit and Preferences, and registers the host
 * list window with the shared window list. The destructor clears that registration and destroys
 * the three windows explicitly, before the two controllers made with this object as parent are
 * deleted along with it.
 */
#include "MainInterface.h"

#include "HostListWindow.h"
#include "IncomingConnectionPanel.h"
#include "PreferencesWindow.h"
#include "QBXDragArrayController.h"
#include "SSHBoxController.h"
#include "SkiffWindowList.h"
#include "WindowMenu.h"

#include "ui_HostListWindow.h"

#include <QCoreApplication>

namespace teleskiff {

// Members are built in declaration order, which matches this list; each later one uses an earlier
// one, so the controller comes first and the SSH box controller takes widgets of the finished
// window.
MainInterface::MainInterface(platform::Defaults& preferences)
    : hostArrayController_(new QBXDragArrayController(preferences, this)),
      serverListWindow_(std::make_unique<HostListWindow>(preferences, *hostArrayController_)),
      sshBoxController_(new SSHBoxController(serverListWindow_->ui().sshLabelTextField,
                                             serverListWindow_->ui().sshOptionsTextField,
                                             serverListWindow_->ui().subBox, *hostArrayController_, this)),
      windowMenu_(new WindowMenu(serverListWindow_->ui().windowMenu)),
      preferencesWindow_(std::make_unique<PreferencesWindow>(preferences)),
      incomingConnectionWindow_(std::make_unique<IncomingConnectionPanel>()) {
    const Ui::HostListWindow& ui = serverListWindow_->ui();
    connect(ui.quitAction, &QAction::triggered, QCoreApplication::instance(), &QCoreApplication::quit);
    connect(ui.preferencesAction, &QAction::triggered, this, &MainInterface::showPreferences);
    // The window list is handed over as a callback, not as a fixed list.
    windowMenu_->setWindowList([] { return SkiffWindowList::shared().menuWindows(false); });
    SkiffWindowList::shared().setHostListWindow(serverListWindow_.get());
}

// The windows go first: their controls are bound to the host list controller.
MainInterface::~MainInterface() {
    // Cleared before the window is destroyed, so the shared list never points at a deleted window.
    SkiffWindowList::shared().setHostListWindow(nullptr);
    incomingConnectionWindow_.reset();
    preferencesWindow_.reset();
    serverListWindow_.reset();
}

QAbstractButton* MainInterface::connectButton() const {
    return serverListWindow_->ui().connectButton;
}

QLabel* MainInterface::portmapperTextfield() const {
    return preferencesWindow_->portmapperTextfield();
}

QComboBox* MainInterface::incomingConnectionHostlist() const {
    return incomingConnectionWindow_->incomingConnectionHostlist();
}

QCheckBox* MainInterface::incomingConnectionDefaultSwitch() const {
    return incomingConnectionWindow_->incomingConnectionDefaultSwitch();
}

void MainInterface::showPreferences() {
    preferencesWindow_->show();
    preferencesWindow_->raise();
    preferencesWindow_->activateWindow();
}

}  // namespace teleskiff
