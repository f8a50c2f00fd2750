#pragma once

#include "Defaults.h"

#include <QObject>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;

namespace teleskiff {

class HostListWindow;
class IncomingConnectionPanel;
class PreferencesWindow;
class QBXDragArrayController;
class SSHBoxController;
class WindowMenu;

// The viewer's windows and their controllers, made once on the main thread after the
// preference defaults are registered and before the event loop runs: the host list window
// with its controller and SSH box, the preferences window, and the incoming-connection panel.
// The menu bar's Quit ends the event loop; Preferences shows the preferences window; the
// "Window" menu lists the open connection windows, whose own "Window" menus list the host list
// window. The application controller takes what it needs through the accessors (its outlets).
class MainInterface : public QObject {
    Q_OBJECT

public:
    explicit MainInterface(platform::Defaults& preferences);
    ~MainInterface() override;

    HostListWindow& serverListWindow() const { return *serverListWindow_; }
    QBXDragArrayController& hostArrayController() const { return *hostArrayController_; }
    SSHBoxController& sshBoxController() const { return *sshBoxController_; }
    // The connect button of the host list window; a double click on a host presses it.
    QAbstractButton* connectButton() const;
    // The "Window" menu, listing the connection windows.
    WindowMenu& windowMenu() const { return *windowMenu_; }
    PreferencesWindow& preferencesWindow() const { return *preferencesWindow_; }
    QLabel* portmapperTextfield() const;
    IncomingConnectionPanel& incomingConnectionWindow() const { return *incomingConnectionWindow_; }
    QComboBox* incomingConnectionHostlist() const;
    QCheckBox* incomingConnectionDefaultSwitch() const;

    void showPreferences();

private:
    QBXDragArrayController* hostArrayController_;
    std::unique_ptr<HostListWindow> serverListWindow_;
    SSHBoxController* sshBoxController_;
    WindowMenu* windowMenu_;
    std::unique_ptr<PreferencesWindow> preferencesWindow_;
    std::unique_ptr<IncomingConnectionPanel> incomingConnectionWindow_;
};

}  // namespace teleskiff
