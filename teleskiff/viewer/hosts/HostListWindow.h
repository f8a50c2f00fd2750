#pragma once

#include "Defaults.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class HostListWindow;
}

namespace teleskiff {

class QBXDragArrayController;

// The host list window: the search field, the host table with the add, remove and connect
// buttons, the host editor bound to the selected hosts, and the menu bar with Quit and the
// "Window" menu. Its controls are wired to the host list controller here; the connect button
// and the menus are left to the application.
class HostListWindow : public QMainWindow {
    Q_OBJECT

public:
    HostListWindow(platform::Defaults& preferences, QBXDragArrayController& hostController);
    ~HostListWindow() override;

    const Ui::HostListWindow& ui() const { return *ui_; }

private:
    void setUpTable(QBXDragArrayController& hostController);
    void bindHostEditor(platform::Defaults& preferences, QBXDragArrayController& hostController);

    std::unique_ptr<Ui::HostListWindow> ui_;
};

}  // namespace teleskiff
