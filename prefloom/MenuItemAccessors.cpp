/*
 * Finds named items of the running App's menu bar, throwing std::logic_error when there is no menu
 * bar or no item of that name.
 */
#include "MenuItemAccessors.h"

#include "App.h"
#include "MenuBar.h"

#include <stdexcept>

namespace prefloom {

namespace {

forgekit::MenuItem& applicationItem(const char* name) {
    const auto& menuBar = App::Instance().menuBar();
    forgekit::MenuItem* item = menuBar ? menuBar->find(QString::fromLatin1(name)) : nullptr;
    if (!item) throw std::logic_error(std::string("the menu bar has no item ") + name);
    return *item;
}

}  // namespace

forgekit::MenuItem& InfoMenu() { return applicationItem("InfoMenu"); }

forgekit::MenuItem& InfoGotoForgekit() { return applicationItem("InfoGotoForgekit"); }

forgekit::MenuItem& InfoContactAuthor() { return applicationItem("InfoContactAuthor"); }

forgekit::MenuItem& FileClose() { return applicationItem("FileClose"); }

// The reference dynamic_cast throws std::bad_cast if the item named FileQuit is not a
// QuitMenuItem.
forgekit::QuitMenuItem& FileQuit() { return dynamic_cast<forgekit::QuitMenuItem&>(applicationItem("FileQuit")); }

}  // namespace prefloom
