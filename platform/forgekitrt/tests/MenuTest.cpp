/*
 * Tests the menus: a MenuBar of MenuItems set on the Application, updateMenus enabling items
 * through the EnableMenuItems event and bound menu handlers, a chosen item going to its handler
 * before its own action, lookup by name, Cmd shortcuts mapped to Ctrl, and menus shown in a
 * window's Qt menu bar. MenuApplication installs the same two-menu bar for each test and enables
 * whatever names a test lists.
 */
#include "Application.h"
#include "MenuBar.h"
#include "MenuItem.h"
#include "PrefsMenuItem.h"
#include "QuitMenuItem.h"
#include "Window.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace forgekit {
namespace {

// Gives the item the same name and text, turns auto-enable on so a bound handler can enable it,
// and sets the shortcut text.
std::unique_ptr<MenuItem> item(std::unique_ptr<MenuItem> made, const char* name, const char* shortcut = "") {
    made->setName(name);
    made->setText(name);
    made->setAutoEnable(true);
    made->setKeyboardShortcut(shortcut);
    return made;
}

// The File menu holds Quit, Preferences and Close; the Help menu holds Site.
std::shared_ptr<MenuBar> testMenuBar() {
    auto bar = std::make_shared<MenuBar>();
    bar->append(item(std::make_unique<MenuItem>(), "FileMenu"));
    bar->child("FileMenu")->append(item(std::make_unique<QuitMenuItem>(), "Quit", "Cmd+Q"));
    bar->child("FileMenu")->append(item(std::make_unique<PrefsMenuItem>(), "Preferences"));
    bar->child("FileMenu")->append(item(std::make_unique<MenuItem>(), "Close", "Cmd+W"));
    bar->append(item(std::make_unique<MenuItem>(), "HelpMenu"));
    bar->child("HelpMenu")->append(item(std::make_unique<MenuItem>(), "Site"));
    return bar;
}

// Enables the items named in `enableNames` in its EnableMenuItems event.
class MenuApplication : public Application {
public:
    std::vector<QString> enableNames;

    MenuApplication() : Application("MenuTest", "1.0.0") { setMenuBar(testMenuBar()); }

    void Event_EnableMenuItems() override {
        // find rather than child, because the listed items sit inside submenus.
        for (const QString& name : enableNames) menuBar()->find(name)->setEnabled(true);
    }
};

class MenuWindow : public Window {
protected:
    void Layout() override {
        setMenuBar(Application::current()->menuBar());
        setSize(200, 100);
    }
};

class PlainWindow : public Window {
protected:
    void Layout() override { setSize(100, 80); }
};

class MenuTest : public testing::Test {
protected:
    std::map<QString, bool> enabledItems() {
        std::map<QString, bool> enabled;
        for (const char* name : {"FileMenu", "Quit", "Preferences", "Close", "HelpMenu", "Site"})
            enabled[name] = application_.menuBar()->find(name)->enabled();
        return enabled;
    }

    MenuApplication application_;
};

TEST_F(MenuTest, TheUpdateEnablesWhatTheEventAndTheBoundHandlersName) {
    application_.enableNames = {"Quit"};
    application_.addMenuHandler("Site", [] { return true; });
    application_.menuBar()->find("HelpMenu")->setEnabled(false);
    application_.updateMenus();
    // Quit is enabled by the event and Site by its bound handler. Preferences and Close have
    // neither and end disabled, and HelpMenu keeps the false it was given before the update.
    const std::map<QString, bool> expected = {{"FileMenu", true}, {"Quit", true},    {"Preferences", false},
                                              {"Close", false},   {"HelpMenu", false}, {"Site", true}};
    EXPECT_EQ(enabledItems(), expected);
}

TEST_F(MenuTest, AutoEnableOffLeavesABoundItemToTheEvent) {
    application_.addMenuHandler("Close", [] { return true; });
    application_.menuBar()->find("Close")->setAutoEnable(false);
    application_.updateMenus();
    // Even with a bound handler, an item with auto-enable off is left disabled by the update.
    EXPECT_FALSE(application_.menuBar()->find("Close")->enabled());
}

TEST_F(MenuTest, AChosenItemGoesToItsHandlerThenToItsOwnAction) {
    std::vector<QString> handled;
    bool quitHandlerTakesIt = true;
    application_.addMenuHandler("Quit", [&] {
        handled.push_back("Quit");
        return quitHandlerTakesIt;
    });
    application_.addMenuHandler("Site", [&] {
        handled.push_back("Site");
        return true;
    });
    application_.menuBar()->find("Site")->action()->trigger();
    application_.menuBar()->find("Quit")->action()->trigger();
    // The Quit handler returned true, so the item's own quit action did not run and no quit status
    // was set.
    EXPECT_FALSE(application_.quitStatus());

    quitHandlerTakesIt = false;
    application_.menuBar()->find("Quit")->action()->trigger();
    EXPECT_EQ(handled, (std::vector<QString>{"Site", "Quit", "Quit"}));
    // Once the handler returns false, the Quit item falls through to its own action and quits with
    // status 0.
    EXPECT_EQ(application_.quitStatus(), 0);
}

TEST_F(MenuTest, TheQuitItemQuitsWithoutAHandler) {
    application_.menuBar()->find("Quit")->action()->trigger();
    EXPECT_EQ(application_.quitStatus(), 0);
}

TEST_F(MenuTest, ItemsAreFoundAsDirectChildrenOrAnywhere) {
    MenuItem& bar = *application_.menuBar();
    EXPECT_EQ(bar.child("Close"), nullptr);
    ASSERT_NE(bar.find("Close"), nullptr);
    EXPECT_EQ(bar.find("Close")->parentItem(), bar.child("FileMenu"));
    EXPECT_TRUE(bar.child("FileMenu")->isMenu());
    EXPECT_FALSE(bar.find("Close")->isMenu());
    EXPECT_EQ(bar.find("Nothing"), nullptr);
}

TEST_F(MenuTest, CommandShortcutsUseCtrlInEveryWindow) {
    MenuItem& close = *application_.menuBar()->find("Close");
    EXPECT_EQ(close.action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    // The application-wide context lets Ctrl+W reach the handler from a window without a menu bar,
    // as the plain window below shows.
    EXPECT_EQ(close.action()->shortcutContext(), Qt::ApplicationShortcut);
    EXPECT_EQ(close.keyboardShortcut(), "Cmd+W");
    EXPECT_EQ(application_.menuBar()->find("Site")->keyboardShortcut(), "");

    int closes = 0;
    application_.addMenuHandler("Close", [&] {
        ++closes;
        return true;
    });
    Window& withMenus = Window::implicitInstance<MenuWindow>();
    Window& plain = Window::implicitInstance<PlainWindow>();
    QApplication::setActiveWindow(plain.widget());
    QTest::keyClick(plain.widget(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(closes, 1);
    EXPECT_NE(withMenus.widget()->findChild<QMenuBar*>(), nullptr);
    EXPECT_EQ(plain.widget()->findChild<QMenuBar*>(), nullptr);
}

TEST_F(MenuTest, OpeningAMenuRunsTheUpdate) {
    int updates = 0;
    application_.enableNames = {};
    application_.addMenuHandler("Site", [&] {
        ++updates;
        return true;
    });
    application_.menuBar()->find("Quit")->setEnabled(true);
    Window::implicitInstance<MenuWindow>();
    // Emitting aboutToShow runs the same update as opening the File menu. Quit is disabled because
    // the event names nothing, Site is enabled by its bound handler, and the handler itself is not
    // called.
    emit application_.menuBar()->find("FileMenu")->menu()->aboutToShow();
    EXPECT_FALSE(application_.menuBar()->find("Quit")->enabled());
    EXPECT_TRUE(application_.menuBar()->find("Site")->enabled());
    EXPECT_EQ(updates, 0);
}

TEST_F(MenuTest, MenusShowTheirTitlesInTheWindowsMenuBar) {
    Window& window = Window::implicitInstance<MenuWindow>();
    const auto* bar = window.widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    std::vector<QString> titles;
    for (const QAction* action : bar->actions()) titles.push_back(action->text());
    // The window's bar lists the top-level menus by title in the order they were appended.
    EXPECT_EQ(titles, (std::vector<QString>{"FileMenu", "HelpMenu"}));
    std::vector<QString> fileItems;
    for (const QAction* action : application_.menuBar()->find("FileMenu")->menu()->actions())
        fileItems.push_back(action->text());
    EXPECT_EQ(fileItems, (std::vector<QString>{"Quit", "Preferences", "Close"}));
}

}  // namespace
}  // namespace forgekit
