#pragma once

#include "MenuItem.h"
#include "QuitMenuItem.h"

// The items of the application's menu bar that App's menu update names, found by name
// anywhere in the menu tree. The tree is built at start-up, so they always find their item.
namespace prefloom {

forgekit::MenuItem& InfoMenu();
forgekit::MenuItem& InfoGotoForgekit();
forgekit::MenuItem& InfoContactAuthor();
forgekit::MenuItem& FileClose();
forgekit::QuitMenuItem& FileQuit();

}  // namespace prefloom
