#pragma once

#include "MenuBar.h"

#include <memory>

namespace forgekit {
class MenuItem;
}

namespace prefloom {

// Prefloom's menu bar: the File menu (Quit, About, Close) and the Info menu (Go to Website,
// Contact Author, the framework's site). The application and the main window share the one
// instance.
class MenuBar1 : public forgekit::MenuBar {
public:
    MenuBar1();

    // The shared menu bar, built on first use; the same one while anyone holds it.
    static std::shared_ptr<MenuBar1> Instance();

private:
    void Untitled0();
    void Untitled1();
    // Names the item, sets its title and shortcut, and appends it to the menu of that name,
    // or to the bar itself for an empty menu name.
    void appendItem(const QString& menuName, std::unique_ptr<forgekit::MenuItem> item, const QString& name,
                    const QString& text, const QString& shortcut);
};

}  // namespace prefloom
