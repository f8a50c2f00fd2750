/*
 * Defines the application object. It sets the window icon at construction, finds the running
 * instance, enables its menu items, and answers menu commands by opening the About box, closing a
 * window or opening web and mail links.
 */
#include "App.h"

#include "MenuItemAccessors.h"
#include "PrefloomSettings.h"
#include "ProgramIcon.h"
#include "QuitMenuItem.h"
#include "ShowURL.h"
#include "Window.h"
#include "Window_About.h"

#include <QGuiApplication>

#include <stdexcept>

namespace prefloom {

// Every window of the program shows the program's icon, as the installed desktop entry does.
App::App() : forgekit::Application("Prefloom", settings::version) {
    QGuiApplication::setWindowIcon(platform::ProgramIcon::load());
}

App& App::Instance() {
    // A null current application also casts to null, so this throws std::logic_error both when no
    // application exists and when it is not an App.
    auto* app = dynamic_cast<App*>(forgekit::Application::current());
    if (!app) throw std::logic_error("Prefloom's application object does not exist");
    return *app;
}

void App::Event_EnableMenuItems() {
    // Each accessor throws if the menu bar lacks the item, so renaming an item in MenuBar1 breaks
    // this update.
    FileQuit().setEnabled(true);
    FileClose().setEnabled(true);
    InfoMenu().setEnabled(true);
    InfoContactAuthor().setEnabled(true);
    InfoGotoForgekit().setEnabled(true);
}

bool App::_About_Action() {
    Window_About::Instance().show();
    return true;
}

bool App::_FileClose_Action() {
    // Closes the window at index 0 if there is one; with no window nothing happens, yet the
    // command still counts as handled.
    if (forgekit::Window* frontmost = forgekit::Window::windowAt(0)) frontmost->close();
    return true;
}

bool App::_InfoWebsite_Action() {
    forgekit::showURL(QString::fromUtf8(settings::websiteUrl));
    return true;
}

bool App::_InfoContactAuthor_Action() {
    ContactAuthor();
    return true;
}

bool App::_InfoGotoForgekit_Action() {
    forgekit::showURL(QString::fromUtf8(settings::forgekitUrl));
    return true;
}

void App::ContactAuthor() {
    forgekit::showURL(QStringLiteral("mailto:") + QString::fromUtf8(settings::authorMailAddress) +
                      QStringLiteral("?Subject=Prefloom&Body=Hi Arvid,"));
}

}  // namespace prefloom
