// The playlist tree on a real X server: nested folders drawn with their label colours, read
// back from the screen.
#include "CatalogueTestSupport.h"
#include "CellAttributeExtension.h"
#include "EventLoopWait.h"
#include "ImageAndTextCell.h"
#include "MainInterface.h"
#include "ScreenGrab.h"
#include "ScriptedAlertPresenter.h"

#include <QApplication>
#include <QColor>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace cinebrook::testing {
namespace {

using platform::objectstore::ObjectRef;

// Pixels of the screen rectangle in the colour's hue (label colours may be translucent).
int pixelsOfHue(const ScreenPixels& screen, const QRect& area, const QColor& colour) {
    // Counts the pixels in the rectangle whose HSV saturation is above 80 and whose hue lies
    // within 8 degrees of the colour's hue. Grey or white text and background fail the saturation
    // test, so only tinted pixels are counted.
    int count = 0;
    // Clipping to the grabbed screen keeps the rgb index in range when the window lies partly off
    // screen. An area wholly off screen gives an empty rectangle and a count of 0.
    const QRect inside = area.intersected(QRect(0, 0, screen.width, screen.height));
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // Pixels are stored row after row, so (x, y) is element y * width + x. For example, on
            // a screen 1920 wide, (10, 2) is element 3850.
            const QColor pixel(QRgb(screen.rgb[static_cast<std::size_t>(y * screen.width + x)]));
            if (pixel.hsvSaturation() > 80 && std::abs(pixel.hsvHue() - colour.hsvHue()) < 8) ++count;
        }
    return count;
}

class PlaylistTreeScreenTest : public FreshUserTest {
protected:
    // Inserts a playlist record directly into the store. uniqueId follows the number of nodes made
    // so far: the first gets "00000001" and the second "00000002". A parent must have been made
    // earlier under that title, because nodes_.at throws for an unknown one.
    ObjectRef node(const std::string& title, bool isFolder, const std::string& parent, int index, int labelColorNo) {
        auto& context = *interface_->appDelegate().managedObjectContext();
        ObjectRef record = context.insertObject(u"playlist");
        record->setValue(u"title", QString::fromStdString(title));
        record->setValue(u"uniqueId", QStringLiteral("%1").arg(static_cast<int>(nodes_.size()) + 1, 8, 10, QLatin1Char('0')));
        record->setValue(u"isFolder", isFolder);
        record->setValue(u"index", index);
        record->setValue(u"labelColorNo", labelColorNo);
        if (!parent.empty()) record->setRelatedObject(u"parent", nodes_.at(parent));
        nodes_[title] = record;
        return record;
    }
    // Where the row's title is drawn on the screen, right of its icon.
    QRect titleOnScreen(const ObjectRef& node) {
        // Scans the visible rows top down and keeps the last row whose text matches the title. If
        // no row matches, index stays invalid and visualRect gives an empty rectangle.
        PlaylistOutlineView& tree = interface_->olvPlaylist();
        QModelIndex index;
        for (QModelIndex row = tree.model()->index(0, 0); row.isValid(); row = tree.indexBelow(row))
            if (row.data().toString() == node->stringValue(u"title")) index = row;
        const QRect cell = tree.visualRect(index);
        // The icon is taken as a square one row high, so the title starts a row height plus
        // blankText to the right of the cell's left edge.
        const QRect title = cell.adjusted(cell.height() + ImageAndTextCell::blankText, 0, 0, 0);
        // Viewport coordinates are mapped to global ones so that the rectangle lines up with the
        // grab of the whole screen.
        return QRect(tree.viewport()->mapToGlobal(title.topLeft()), title.size());
    }

    ScriptedAlertPresenter alerts_;
    std::unique_ptr<MainInterface> interface_;
    std::map<std::string, ObjectRef> nodes_;
};

TEST_F(PlaylistTreeScreenTest, NestedFoldersShowTheirLabelColoursExceptOnTheSelectedRow) {
    interface_ = std::make_unique<MainInterface>(alerts_);
    node("Holidays", true, "", 1, 0);
    node("Summer", true, "Holidays", 1, 6);
    node("Beach", false, "Summer", 1, 2);
    node("Mountains", false, "Holidays", 2, 4);
    node("Concerts", false, "", 2, 1);
    // The records are handed to the tree before the window is shown, so the rows exist when it
    // first draws.
    interface_->appDelegate().managedObjectContext()->processPendingChanges();
    MainWindow& window = interface_->mainWindow();
    window.setGeometry(40, 40, 900, 600);
    window.show();
    // Beach is two folders deep, so it has a row only once both folders are expanded. Concerts is
    // then selected so that the selected row can be checked.
    interface_->olvPlaylist().expandAll();
    interface_->olvPlaylist().selectRowOfItem(nodes_.at("Concerts"));

    // An unset DISPLAY is passed on as an empty name.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    const QColor beach = *cellAttributeExtension_::getLabelColor(2);
    const QColor mountains = *cellAttributeExtension_::getLabelColor(4);
    const QColor summer = *cellAttributeExtension_::getLabelColor(6);
    const QColor concerts = *cellAttributeExtension_::getLabelColor(1);
    std::optional<ScreenPixels> screen;
    // The window is drawn once the server has mapped it: wait for the deepest row's label.
    ASSERT_TRUE(spinUntil([&] {
        // The screen is grabbed again on every spin, so after the wait screen holds the capture in
        // which Beach's label showed.
        screen = grabScreen(display);
        return screen && pixelsOfHue(*screen, titleOnScreen(nodes_.at("Beach")), beach) > 50;
    }));
    // Each remaining check reads the same capture that ended the wait.
    EXPECT_GT(pixelsOfHue(*screen, titleOnScreen(nodes_.at("Summer")), summer), 50) << "a folder inside a folder";
    EXPECT_GT(pixelsOfHue(*screen, titleOnScreen(nodes_.at("Mountains")), mountains), 50);
    // The selected row draws none of its label colour's hue.
    EXPECT_EQ(pixelsOfHue(*screen, titleOnScreen(nodes_.at("Concerts")), concerts), 0) << "the selected row";
    // Holidays was made with labelColorNo 0. Its row is checked against Beach's hue to show that
    // no label tint is drawn there.
    EXPECT_EQ(pixelsOfHue(*screen, titleOnScreen(nodes_.at("Holidays")), beach), 0) << "no label";
    // Destroys the interface inside the test body, before the fixture's TearDown runs, instead of
    // leaving it to the fixture's destructor.
    interface_.reset();
}

}  // namespace
}  // namespace cinebrook::testing
