#pragma once

#include "FolderItem.h"
#include "Localization.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace forgekit {

class MenuBar;
class MenuItem;

// The program's application object. There is one at a time: it registers itself when made and
// is reached through current(). It keeps the table of menu handlers by item name, runs the
// menu update before a menu opens, knows the program's version, executable and resources, and
// ends the event loop. The toolkit's application (a QApplication) must exist before it.
class Application {
public:
    using MenuHandler = std::function<bool()>;

    // `version` is "major.minor.bug" ("1.0.3"); missing numbers count as 0.
    Application(const QString& name, const QString& version);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* current();

    const std::shared_ptr<MenuBar>& menuBar() const;
    void setMenuBar(std::shared_ptr<MenuBar> menuBar);

    // Binds the handler to the item of that name; it runs when the item is chosen and returns
    // true when it has handled the choice.
    void addMenuHandler(const QString& itemName, MenuHandler handler);
    bool hasMenuHandler(const QString& itemName) const;

    // Runs before a menu opens: every item (the menus themselves keep their state) is
    // disabled, Event_EnableMenuItems runs, then every item with AutoEnable and a bound
    // handler is enabled.
    void updateMenus();
    // A chosen item: its bound handler, or, when none handles it, the item's own action.
    void chooseMenuItem(MenuItem& item);

    // The EnableMenuItems event, for the program to enable the items it wants.
    virtual void Event_EnableMenuItems() {}

    int majorVersion() const;
    int minorVersion() const;
    int bugVersion() const;

    FolderItem executableFile() const;
    // For a program run in the place of another, such as a test that stands in for it: the
    // executable whose folder and resources count as the program's. Reloads the translations.
    void setExecutableFile(const FolderItem& file);
    // The program's resource folder: "share/<name in lower case>" in the parent of the
    // executable's folder (bin/prefloom -> share/prefloom for "Prefloom"), the same in a build
    // tree and under an installation prefix.
    FolderItem resourcesFolder() const;
    // Reads the translations again from the resources folder for the current languages.
    void reloadLocalization();
    const Localization& localization() const;

    // Ends the event loop with this status (at once, or as soon as it runs).
    void quit(int status);
    std::optional<int> quitStatus() const;

    // Runs one event handler. An exception that escapes it goes to the application's
    // unhandledException() instead of crossing the toolkit's event loop.
    static void runHandler(const std::function<void()>& handler);

protected:
    // The last word on an exception that no handler caught: by default it is written to the
    // error stream and the program quits with status 1.
    virtual void unhandledException(const char* what);

private:
    int versionPart(int index) const;

    QString name_;
    QString version_;
    FolderItem executableFile_;
    Localization localization_;
    std::shared_ptr<MenuBar> menuBar_;
    std::map<QString, MenuHandler> menuHandlers_;
    std::optional<int> quitStatus_;
};

}  // namespace forgekit
