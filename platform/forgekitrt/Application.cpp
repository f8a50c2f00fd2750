/*
 * Implements the one registered application object: the constructor records the name and version
 * with Qt, makes itself current() and loads translations, and the destructor destroys every window
 * and unregisters. Menu items reach it through current(): chooseMenuItem looks up the handler
 * table by item name, and updateMenus disables, raises the program's event, then auto-enables.
 * Version parts come from splitting the version string on dots, and the resources folder and
 * translations follow the executable path.
 */
#include "Application.h"

#include "MenuBar.h"
#include "MenuItem.h"
#include "Window.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <utility>

namespace forgekit {

namespace {

// Each newly constructed application overwrites this, and the destructor clears it only while it
// still points at itself.
Application* registeredApplication = nullptr;

// Visits depth first, the item itself before its children, including the root it is given.
void forEachItem(MenuItem& item, const std::function<void(MenuItem&)>& visit) {
    visit(item);
    for (const auto& child : item.children()) forEachItem(*child, visit);
}

}  // namespace

Application::Application(const QString& name, const QString& version)
    : name_(name),
      version_(version),
      executableFile_(std::filesystem::path(QCoreApplication::applicationFilePath().toStdString())) {
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
    registeredApplication = this;
    // Needs executableFile_ and name_ already set, since resourcesFolder is derived from both.
    reloadLocalization();
}

Application::~Application() {
    Window::destroyAll();
    if (registeredApplication == this) registeredApplication = nullptr;
}

Application* Application::current() { return registeredApplication; }

const std::shared_ptr<MenuBar>& Application::menuBar() const { return menuBar_; }

void Application::setMenuBar(std::shared_ptr<MenuBar> menuBar) { menuBar_ = std::move(menuBar); }

void Application::addMenuHandler(const QString& itemName, MenuHandler handler) {
    menuHandlers_[itemName] = std::move(handler);
}

bool Application::hasMenuHandler(const QString& itemName) const { return menuHandlers_.count(itemName) > 0; }

void Application::updateMenus() {
    if (menuBar_)
        forEachItem(*menuBar_, [](MenuItem& item) {
            // Menus and the bar itself, which has no parent, are skipped, so only plain items are
            // reset.
            if (!item.isMenu() && item.parentItem()) item.setEnabled(false);
        });
    // The program's event runs between the two passes; the auto-enable pass only turns items on,
    // so it never undoes what the event enabled.
    Event_EnableMenuItems();
    if (menuBar_)
        forEachItem(*menuBar_, [this](MenuItem& item) {
            if (item.autoEnable() && hasMenuHandler(item.name())) item.setEnabled(true);
        });
}

void Application::chooseMenuItem(MenuItem& item) {
    auto handler = menuHandlers_.find(item.name());
    // A handler that returns false falls through to the item's own action, just as an item with no
    // handler does.
    if (handler != menuHandlers_.end() && handler->second()) return;
    item.frameworkAction();
}

int Application::versionPart(int index) const {
    const QStringList parts = version_.split(u'.');
    // A part that is missing or not a number gives 0: for "2.x" the minor version is 0, and for
    // "1.0" the bug version is 0.
    return index < parts.size() ? parts[index].toInt() : 0;
}

int Application::majorVersion() const { return versionPart(0); }

int Application::minorVersion() const { return versionPart(1); }

int Application::bugVersion() const { return versionPart(2); }

FolderItem Application::executableFile() const { return executableFile_; }

void Application::setExecutableFile(const FolderItem& file) {
    executableFile_ = file;
    reloadLocalization();
}

FolderItem Application::resourcesFolder() const {
    return executableFile_.parent().parent().child("share").child(name_.toLower());
}

void Application::reloadLocalization() { localization_.load(resourcesFolder(), QLocale().uiLanguages()); }

const Localization& Application::localization() const { return localization_; }

void Application::quit(int status) {
    // QCoreApplication::exit does nothing when no event loop is running, so the status is also
    // kept for quitStatus to report.
    quitStatus_ = status;
    QCoreApplication::exit(status);
}

std::optional<int> Application::quitStatus() const { return quitStatus_; }

// Static, so toolkit callbacks can wrap their work without holding the application; with none
// registered, an exception is dropped without a message.
void Application::runHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        if (registeredApplication) registeredApplication->unhandledException(error.what());
    } catch (...) {
        if (registeredApplication) registeredApplication->unhandledException("an exception of unknown type");
    }
}

void Application::unhandledException(const char* what) {
    // Prints the name the constructor registered with QCoreApplication.
    std::fprintf(stderr, "%s: unhandled exception: %s\n", qPrintable(QCoreApplication::applicationName()), what);
    quit(1);
}

}  // namespace forgekit
