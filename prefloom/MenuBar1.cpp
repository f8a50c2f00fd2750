/*
 * Builds the program's menu bar from a fixed list of items and hands out one shared instance of
 * it. Each item is named, titled, given a shortcut and set to auto-enable before it goes into its
 * menu. A menu must be appended before any item that names it as parent.
 */
#include "MenuBar1.h"

#include "GlobalProperties.h"
#include "PrefsMenuItem.h"
#include "QuitMenuItem.h"

#include <stdexcept>
#include <utility>

namespace prefloom {

MenuBar1::MenuBar1() {
    Untitled0();
    Untitled1();
}

std::shared_ptr<MenuBar1> MenuBar1::Instance() {
    // Holds the bar only weakly: while the application or a window keeps a shared_ptr, every call
    // returns that bar; once the last holder lets go, the next call builds a new one.
    static std::weak_ptr<MenuBar1> shared;
    std::shared_ptr<MenuBar1> instance = shared.lock();
    if (!instance) {
        instance = std::make_shared<MenuBar1>();
        shared = instance;
    }
    return instance;
}

void MenuBar1::Untitled0() {
    appendItem({}, std::make_unique<forgekit::MenuItem>(), "FileMenu", "&File", {});
    appendItem("FileMenu", std::make_unique<forgekit::QuitMenuItem>(), "FileQuit", "&Quit", "Cmd+Q");
    appendItem("FileMenu", std::make_unique<forgekit::PrefsMenuItem>(), "About", kAbout(), {});
    appendItem("FileMenu", std::make_unique<forgekit::MenuItem>(), "FileClose", kMenuFileClose(), "Cmd+W");
}

void MenuBar1::Untitled1() {
    appendItem({}, std::make_unique<forgekit::MenuItem>(), "InfoMenu", kMenuInfo(), {});
    appendItem("InfoMenu", std::make_unique<forgekit::MenuItem>(), "InfoWebsite", kMenuInfoWebsite(), {});
    appendItem("InfoMenu", std::make_unique<forgekit::MenuItem>(), "InfoContactAuthor", kMenuInfoContactAuthor(), {});
    appendItem("InfoMenu", std::make_unique<forgekit::MenuItem>(), "InfoGotoForgekit", kMenuGotoForgekit(), {});
}

void MenuBar1::appendItem(const QString& menuName, std::unique_ptr<forgekit::MenuItem> item, const QString& name,
                          const QString& text, const QString& shortcut) {
    item->setName(name);
    item->setAutoEnable(true);
    item->setText(text);
    item->setKeyboardShortcut(shortcut);
    if (menuName.isEmpty()) {
        append(std::move(item));
        return;
    }
    // Throws std::logic_error when no menu of that name has been appended yet.
    forgekit::MenuItem* menu = child(menuName);
    if (!menu) throw std::logic_error("the menu bar has no menu " + menuName.toStdString());
    menu->append(std::move(item));
}

}  // namespace prefloom
