#pragma once

#include "MenuItem.h"

namespace forgekit {

// The item of the quit command: chosen without a handler that takes it, it quits the program
// with status 0.
class QuitMenuItem : public MenuItem {
public:
    QuitMenuItem();
    void frameworkAction() override;
};

}  // namespace forgekit
