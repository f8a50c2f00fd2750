#pragma once

#include "MenuItem.h"

namespace forgekit {

// The root of a menu tree: its children are the menus. The application and any window may
// share one; each window that shows it gets a toolkit menu bar with these menus, so menus
// appended after a window took the bar do not show there.
class MenuBar : public MenuItem {
protected:
    void placeChild(MenuItem& item) override;
};

}  // namespace forgekit
