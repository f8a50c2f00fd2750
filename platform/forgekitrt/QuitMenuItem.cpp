/*
 * Gives the item the quit role and, as its built-in action, quits the current application with
 * status 0.
 */
#include "QuitMenuItem.h"

#include "Application.h"

#include <QAction>

namespace forgekit {

QuitMenuItem::QuitMenuItem() { action()->setMenuRole(QAction::QuitRole); }

void QuitMenuItem::frameworkAction() {
    // With no Application object the choice does nothing.
    if (Application* application = Application::current()) application->quit(0);
}

}  // namespace forgekit
