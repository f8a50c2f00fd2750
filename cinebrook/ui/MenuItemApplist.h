#pragma once

#include "ArrayController.h"

#include <QMenu>

#include <functional>

namespace cinebrook {

// The open-with submenu ("ApplistMenu"): "Finder" (each file's own application), the listed
// applications in their order, and "Settings.." opening the preferences on the list's page.
// Rebuilt each time it is about to open.
class MenuItemApplist : public QMenu {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;
    struct Targets {
        std::function<void(const ObjectRef& application)> openItemWithApp;  // null: "Finder"
        std::function<void(const QVariant& page)> openPrefsWindowWithSender;
    };

    MenuItemApplist(ArrayController& applistArrayController, Targets targets, QWidget* parent = nullptr);

    void setSubMenuApplist();

private:
    ArrayController& applistArrayController_;
    Targets targets_;
};

}  // namespace cinebrook
