/*
 * Gives the item's action the preferences role, so the toolkit places that command where the
 * platform expects it.
 */
#include "PrefsMenuItem.h"

#include <QAction>

namespace forgekit {

PrefsMenuItem::PrefsMenuItem() { action()->setMenuRole(QAction::PreferencesRole); }

}  // namespace forgekit
