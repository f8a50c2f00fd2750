/*
 * Checks the menu tree the program builds at start: the order, parent, kind, caption and shortcut
 * of each entry, and how updateMenus enables them. It also checks the accessor functions that find
 * entries and how About, Close and Quit act on the window list. Each test gets its own home folder
 * and a started program from the fixture, and both are destroyed in reverse order afterwards.
 */
#include "MenuBar1.h"
#include "MenuItemAccessors.h"
#include "PrefsMenuItem.h"
#include "QuitMenuItem.h"
#include "StartedPrefloom.h"
#include "TestHome.h"
#include "Window_About.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace prefloom::testing {
namespace {

enum class Kind { Menu, Item, Quit, Prefs };

// The two special subclasses are tested before isMenu, so a Quit or Prefs item never counts as a
// plain Item.
Kind kindOf(const forgekit::MenuItem& item) {
    if (dynamic_cast<const forgekit::QuitMenuItem*>(&item)) return Kind::Quit;
    if (dynamic_cast<const forgekit::PrefsMenuItem*>(&item)) return Kind::Prefs;
    return item.isMenu() ? Kind::Menu : Kind::Item;
}

class MenusTest : public ::testing::Test {
protected:
    // The result of find is dereferenced unchecked, so callers pass only names that the designed
    // tree holds.
    forgekit::MenuItem& item(const char* name) { return *started_.app().menuBar()->find(name); }

    static void pressCtrl(Qt::Key key, forgekit::Window& window) {
        // The window is made active first, so the key press reaches it as it would reach the
        // active window.
        QApplication::setActiveWindow(window.widget());
        QTest::keyClick(window.widget(), key, Qt::ControlModifier);
    }

    // home_ comes before started_, so the program starts inside the test home and ends before the
    // old environment is restored.
    TestHome home_;
    StartedPrefloom started_;
};

TEST_F(MenusTest, TheMenuTreeIsBuiltAsDesigned) {
    struct Row {
        const char* name;
        const char* parent;
        Kind kind;
        const char* text;
        const char* shortcut;
    };
    const Row rows[] = {
        {"FileMenu", "", Kind::Menu, "&File", ""},
        {"FileQuit", "FileMenu", Kind::Quit, "&Quit", "Cmd+Q"},
        {"About", "FileMenu", Kind::Prefs, "About", ""},
        {"FileClose", "FileMenu", Kind::Item, "Close", "Cmd+W"},
        {"InfoMenu", "", Kind::Menu, "Info", ""},
        {"InfoWebsite", "InfoMenu", Kind::Item, "Go to Website", ""},
        {"InfoContactAuthor", "InfoMenu", Kind::Item, "Contact Author", ""},
        {"InfoGotoForgekit", "InfoMenu", Kind::Item, "Mehr über Forgekit erfahren", ""},
    };
    const auto& bar = started_.app().menuBar();
    // Each top menu followed by its children gives the flat order that the rows list.
    std::vector<QString> order;
    for (const auto& menu : bar->children()) {
        order.push_back(menu->name());
        for (const auto& child : menu->children()) order.push_back(child->name());
    }
    // This is an ASSERT, so the loop below never indexes past the end of order.
    ASSERT_EQ(order.size(), std::size(rows));
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index];
        EXPECT_EQ(order[index], row.name);
        const forgekit::MenuItem& found = item(row.name);
        // For top-level menus the expected parent name is the empty string.
        EXPECT_EQ(found.parentItem()->name(), row.parent) << row.name;
        EXPECT_EQ(kindOf(found), row.kind) << row.name;
        EXPECT_EQ(found.text(), QString::fromUtf8(row.text)) << row.name;
        EXPECT_EQ(found.keyboardShortcut(), row.shortcut) << row.name;
        EXPECT_TRUE(found.autoEnable()) << row.name;
    }
    EXPECT_EQ(started_.mainWindow().menuBar(), bar);
    EXPECT_EQ(bar, MenuBar1::Instance());
}

TEST_F(MenusTest, EveryItemIsEnabledWheneverAMenuOpens) {
    for (const auto& menu : started_.app().menuBar()->children()) {
        // Everything is disabled first, so anything enabled afterwards was enabled by updateMenus.
        menu->setEnabled(false);
        for (const auto& child : menu->children()) child->setEnabled(false);
    }
    started_.app().updateMenus();
    for (const auto& menu : started_.app().menuBar()->children()) {
        // The File menu itself stays disabled, while every child of every menu comes back enabled.
        EXPECT_EQ(menu->enabled(), menu->name() == "InfoMenu") << "only the Info menu is named in the update";
        for (const auto& child : menu->children()) EXPECT_TRUE(child->enabled()) << child->name().toStdString();
    }
}

TEST_F(MenusTest, TheItemAccessorsFindTheirItems) {
    EXPECT_EQ(&InfoMenu(), &item("InfoMenu"));
    EXPECT_EQ(&InfoGotoForgekit(), &item("InfoGotoForgekit"));
    EXPECT_EQ(&InfoContactAuthor(), &item("InfoContactAuthor"));
    EXPECT_EQ(&FileClose(), &item("FileClose"));
    // FileQuit returns the Quit subclass, so it is cast to the base pointer type before the
    // comparison.
    EXPECT_EQ(static_cast<forgekit::MenuItem*>(&FileQuit()), &item("FileQuit"));
    Window1& main = started_.mainWindow();
    EXPECT_EQ(main.InfoWebsite(), &item("InfoWebsite"));
    EXPECT_EQ(main.FileMenu(), &item("FileMenu"));
    EXPECT_EQ(static_cast<forgekit::MenuItem*>(main.About()), &item("About"));
}

TEST_F(MenusTest, AboutBringsTheOneAboutBoxToTheFront) {
    Window_About& about = Window_About::Instance();
    started_.mainWindow().show();
    ASSERT_EQ(forgekit::Window::windowAt(0), &started_.mainWindow());
    const int windows = forgekit::Window::windowCount();

    item("About").action()->trigger();
    EXPECT_EQ(forgekit::Window::windowAt(0), &about);
    // An unchanged count shows that the one existing About box was brought to the front, not a
    // second one made.
    EXPECT_EQ(forgekit::Window::windowCount(), windows);

    // After a close, the command must reopen the box, which is checked for being open and for a
    // version label other than "0".
    about.close();
    item("About").action()->trigger();
    auto* reopened = dynamic_cast<Window_About*>(forgekit::Window::windowAt(0));
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->isClosed());
    EXPECT_NE(reopened->ST_VersionNumber->text(), "0");
    EXPECT_EQ(forgekit::Window::windowCount(), windows);
}

TEST_F(MenusTest, CtrlWClosesTheAboutBoxThenQuitsWithTheMainWindow) {
    Window_About& about = Window_About::Instance();
    about.show();
    pressCtrl(Qt::Key_W, about);
    EXPECT_TRUE(about.isClosed());
    EXPECT_FALSE(started_.mainWindow().isClosed());
    EXPECT_FALSE(started_.app().quitStatus());

    while (forgekit::Window::windowAt(0) != &started_.mainWindow()) forgekit::Window::windowAt(0)->close();
    pressCtrl(Qt::Key_W, started_.mainWindow());
    // quitStatus stays empty until a quit is requested, and 0 is the status given for it.
    EXPECT_EQ(started_.app().quitStatus(), 0);
}

TEST_F(MenusTest, CtrlQQuitsFromAnyWindow) {
    // The key goes to the About box, not to the main window.
    pressCtrl(Qt::Key_Q, Window_About::Instance());
    EXPECT_EQ(started_.app().quitStatus(), 0);
}

}  // namespace
}  // namespace prefloom::testing
