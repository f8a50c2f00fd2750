/*
 * Checks that WindowMenu fills its QMenu from the window-list callback each time the menu is about
 * to show. Entries are labelled by title, choosing one activates that window, and the list is
 * rebuilt when it shrinks.
 */
#include "PanelDriver.h"
#include "WindowMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace teleskiff {
namespace {

TEST(WindowMenuTest, ListsTheConnectionWindowsByTheirTitlesAndBringsTheChosenOneForward) {
    QMenu menu;
    WindowMenu windowMenu(&menu);
    QWidget first;
    first.setWindowTitle("Mac & PC");
    QWidget second;
    second.setWindowTitle("render farm");
    std::vector<QWidget*> open{&first, &second};
    windowMenu.setWindowList([&] { return open; });
    first.show();
    second.show();

    emit menu.aboutToShow();
    ASSERT_EQ(menu.actions().size(), 2);
    // Qt reads a single & as a mnemonic marker, so the title's & is doubled to show as written.
    EXPECT_EQ(menu.actions()[0]->text(), "Mac && PC");
    EXPECT_EQ(menu.actions()[1]->text(), "render farm");

    menu.actions()[0]->trigger();
    EXPECT_TRUE(paneldriver::processEventsUntil([&] { return QApplication::activeWindow() == &first; }));

    open.pop_back();
    emit menu.aboutToShow();
    ASSERT_EQ(menu.actions().size(), 1);
    // The single remaining entry is the first window, which was activated above, and it is
    // checked.
    EXPECT_TRUE(menu.actions()[0]->isChecked());
}

}  // namespace
}  // namespace teleskiff
