/*
 * Tests the label colour controls. The item submenu checks the colours of the selected library
 * items, and choosing an entry writes `labelColorNo` to every selected item, which the file table
 * then repaints. The playlist submenu acts on the selected playlist node instead. The pop-up
 * button picks and reads its entries by tag. From these tests the numbers are None 0, Red 1,
 * Orange 2, Yellow 3, Green 4, Blue 5 and Gray 7.
 */
#include "EventLoopWait.h"
#include "FilelistTableModel.h"
#include "LibraryWindowTest.h"
#include "MenuItemLabelColor.h"
#include "PopUpButtonLabelColor.h"
#include "RecordKeys.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QTableView>

#include <gtest/gtest.h>

namespace cinebrook::testing {
namespace {

namespace keys = recordKeys;

// Answers the texts of the checked entries in menu order, so a comparison also checks that order.
QStringList checkedEntries(const QMenu& menu) {
    QStringList names;
    for (const QAction* action : menu.actions())
        if (action->isChecked()) names.append(action->text());
    return names;
}

// Records a non-fatal failure and answers null when no entry has the text, so a caller that
// triggers the result still crashes on a wrong name.
QAction* entryNamed(const QMenu& menu, const QString& name) {
    for (QAction* action : menu.actions())
        if (action->text() == name) return action;
    ADD_FAILURE() << "no entry " << name.toStdString();
    return nullptr;
}

// Counts a pixel as label green only when green is high and red and blue are both low, so gray or
// black text and the table's background do not count.
bool isLabelGreen(QRgb pixel) { return qGreen(pixel) > 200 && qRed(pixel) < 90 && qBlue(pixel) < 90; }

class LabelColorControlsTest : public LibraryWindowTest {
protected:
    void SetUp() override {
        LibraryWindowTest::SetUp();
        // Red gets 1 and Yellow 3; `plain_` keeps no stored colour, because `insertItem` writes
        // nothing for 0.
        red_ = insertItem(QStringLiteral("Red one"), QStringLiteral("/m/a.mp4"), 1);
        yellow_ = insertItem(QStringLiteral("Yellow one"), QStringLiteral("/m/b.mp4"), 3);
        plain_ = insertItem(QStringLiteral("Plain one"), QStringLiteral("/m/c.mp4"));
        // Only the two coloured items are selected, so the menu should check exactly Red and
        // Yellow.
        select({red_, yellow_});
    }
    MenuItemLabelColor& itemLabelMenu() { return *interface().menuLabelColor(); }
    // Finds the item's row in the arranged order, grabs the viewport pixels of its description
    // cell and counts the green ones; it works only while the table is shown.
    int greenPixelsInDescriptionOf(const ObjectRef& item) {
        QTableView& table = interface().filelistTableView();
        const auto& arranged = filelist().arrangedObjects();
        const int row = static_cast<int>(std::find(arranged.begin(), arranged.end(), item) - arranged.begin());
        const QRect cell = table.visualRect(table.model()->index(row, FilelistTableModel::columnOf(QStringLiteral("description"))));
        const QImage shown = table.viewport()->grab(cell).toImage();
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) count += isLabelGreen(shown.pixel(x, y)) ? 1 : 0;
        return count;
    }

    ObjectRef red_, yellow_, plain_;
};

TEST_F(LabelColorControlsTest, TheSubmenuMarksTheColoursOfTheSelectedItems) {
    // The menu works out its checks when it is about to show, so each check is preceded by this
    // signal.
    emit itemLabelMenu().aboutToShow();
    EXPECT_EQ(checkedEntries(itemLabelMenu()), (QStringList{QStringLiteral("Red"), QStringLiteral("Yellow")}));
    select({plain_});
    emit itemLabelMenu().aboutToShow();
    // With only an uncoloured item selected, no entry is checked, not even "None".
    EXPECT_TRUE(checkedEntries(itemLabelMenu()).isEmpty()) << "None is never marked";
    ASSERT_EQ(itemLabelMenu().actions().size(), 8);
    EXPECT_EQ(itemLabelMenu().actions().front()->text(), QStringLiteral("None"));
}

TEST_F(LabelColorControlsTest, GreenColoursEverySelectedItemAndTheTableShowsIt) {
    interface().mainWindow().resize(1000, 700);
    interface().mainWindow().show();
    // The grab in `greenPixelsInDescriptionOf` reads real pixels, so the window has to be shown
    // and laid out first.
    ASSERT_TRUE(spinUntil([&] { return interface().filelistTableView().isVisible(); }));
    ASSERT_EQ(greenPixelsInDescriptionOf(red_), 0);

    emit itemLabelMenu().aboutToShow();
    entryNamed(itemLabelMenu(), QStringLiteral("Green"))->trigger();
    // Green is 4 and goes to both selected items, while the unselected `plain_` stays at 0.
    EXPECT_EQ(red_->integerValue(keys::labelColorNo), 4);
    EXPECT_EQ(yellow_->integerValue(keys::labelColorNo), 4);
    EXPECT_EQ(plain_->integerValue(keys::labelColorNo), 0);
    // Nothing here tells the table to refresh, so a repaint proves the view follows the store's
    // changes on its own.
    EXPECT_TRUE(spinUntil([&] { return greenPixelsInDescriptionOf(red_) > 30; }))
        << "the table repaints from the store's change alone";
}

TEST_F(LabelColorControlsTest, ThePlaylistMenusSubmenuColoursTheSelectedNode) {
    platform::objectstore::ObjectContext& context = *interface().appDelegate().managedObjectContext();
    ObjectRef node = context.insertObject(keys::playlist);
    node->setValue(keys::uniqueId, QStringLiteral("00000501"));
    node->setValue(keys::title, QStringLiteral("Evening"));
    node->setValue(keys::labelColorNo, 2);
    // Pending changes are processed first so the playlist outline can find the new node before
    // showing and selecting it.
    context.processPendingChanges();
    interface().olvPlaylist().showItem(node);
    ASSERT_EQ(interface().olvPlaylist().selectedNode(), node);

    MenuItemLabelColor& playlistMenu = *interface().playlistLabelColor();
    // This tag makes the menu act on the selected playlist node rather than on the selected
    // library items.
    EXPECT_EQ(playlistMenu.tag(), MenuItemLabelColor::selectedPlaylistTag);
    emit playlistMenu.aboutToShow();
    // The node's colour 2 checks Orange only, even though Red and Yellow items are still selected.
    EXPECT_EQ(checkedEntries(playlistMenu), QStringList{QStringLiteral("Orange")});
    entryNamed(playlistMenu, QStringLiteral("Blue"))->trigger();
    EXPECT_EQ(node->integerValue(keys::labelColorNo), 5);
    EXPECT_EQ(red_->integerValue(keys::labelColorNo), 1) << "the selected items keep theirs";
}

TEST(PopUpButtonLabelColor, EntriesAreChosenAndReadByTag) {
    PopUpButtonLabelColor popup;
    ASSERT_EQ(popup.count(), 8);
    // Tags run from 0 to 7 over the eight entries, so 7 is the last entry.
    EXPECT_TRUE(popup.selectItemWithTag(7));
    EXPECT_EQ(popup.currentText(), QStringLiteral("Gray"));
    EXPECT_EQ(popup.selectedTag(), 7);
    // Asking for a tag with no entry fails and also clears the current choice.
    EXPECT_FALSE(popup.selectItemWithTag(8));
    EXPECT_EQ(popup.selectedTag(), -1) << "an unknown number leaves nothing chosen";
    EXPECT_EQ(popup.itemData(1, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0)) << "Red in red";
    EXPECT_EQ(popup.itemData(0, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black)) << "None in black";
}

}  // namespace
}  // namespace cinebrook::testing
