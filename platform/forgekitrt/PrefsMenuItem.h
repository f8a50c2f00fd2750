#pragma once

#include "MenuItem.h"

namespace forgekit {

// The item of the preferences command. It does nothing of its own: the program binds the
// handler that shows what it wants.
class PrefsMenuItem : public MenuItem {
public:
    PrefsMenuItem();
};

}  // namespace forgekit
