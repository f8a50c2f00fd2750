/*
 * Turns every appended child into a menu without adding its action to any QMenu.
 */
#include "MenuBar.h"

namespace forgekit {

void MenuBar::placeChild(MenuItem& item) { item.becomeMenu(); }

}  // namespace forgekit
