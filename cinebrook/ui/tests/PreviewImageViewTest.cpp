/*
 * Tests the preview pane that shows the selected item's picture. Some tests go through the shown
 * main window to check selection, missing files, clicks and the wheel. Others build a bare view
 * with paintedPreview and check its painting. paintedPreview sets the picture and the exists flag,
 * then grabs the rendering. countPixels then tallies the pixels that match a predicate inside a
 * region.
 */
#include "LibraryWindowTest.h"
#include "PreviewImageView.h"
#include "RecordKeys.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace cinebrook::testing {
namespace {

// Strong red with weak green and blue, so neither the white test pictures nor the black background
// can match.
bool isBadgeRed(QRgb pixel) { return qRed(pixel) > 180 && qGreen(pixel) < 80 && qBlue(pixel) < 80; }
// Masks off alpha, so only the colour channels must be zero.
bool isBlack(QRgb pixel) { return (pixel & 0xffffff) == 0; }

// QRect right and bottom are inclusive, so QRect(150, 110, 48, 38) scans x 150..197 and y
// 110..147.
int countPixels(const QImage& image, const QRect& area, bool (*matches)(QRgb)) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += matches(image.pixel(x, y)) ? 1 : 0;
    return count;
}

QIcon plainPicture(QSize size, QColor color) {
    QPixmap picture(size);
    picture.fill(color);
    return QIcon(picture);
}

// The default 200 x 150 view matches the worked sizes in the tests below; isExist false is what
// asks for the missing-file badge.
QImage paintedPreview(const QIcon& image, bool isExist, QSize viewSize = {200, 150}) {
    PreviewImageView view;
    view.resize(viewSize);
    view.setImage(image);
    view.setIsExist(isExist);
    return view.grab().toImage();
}

// Three imported items, the preview in the shown window.
class PreviewImageViewTest : public LibraryWindowTest {
protected:
    void SetUp() override {
        LibraryWindowTest::SetUp();
        items_ = importMovies({QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")});
        interface().mainWindow().resize(1000, 700);
        interface().mainWindow().show();
        // Lets the show and resize take effect, so the preview has its real size before any grab
        // or click.
        QApplication::processEvents();
    }
    PreviewImageView& preview() { return interface().previewImageView(); }
    // angleDelta is in eighths of a degree, so 120 is one notch; the event lands at local (5, 5)
    // with no pixel delta.
    void turnWheel(QPoint angleDelta) {
        QWheelEvent event(QPointF(5, 5), preview().mapToGlobal(QPointF(5, 5)), QPoint(), angleDelta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&preview(), &event);
    }

    std::vector<ObjectRef> items_;
};

TEST_F(PreviewImageViewTest, TheSelectedItemReachesThePreviewThroughTheMainWindow) {
    select({items_[1]});
    EXPECT_EQ(preview().uniqueId(), items_[1]->stringValue(recordKeys::uniqueId));
    EXPECT_FALSE(preview().image().isNull());
    EXPECT_TRUE(preview().isExist());

    // Renaming the file on disk after import makes c.mp4 missing, so selecting that item must
    // report isExist false.
    ASSERT_TRUE(QFile::rename(scratchPath(QStringLiteral("c.mp4")), scratchPath(QStringLiteral("moved.mp4"))));
    select({items_[2]});
    EXPECT_FALSE(preview().isExist());

    select({});
    EXPECT_TRUE(preview().uniqueId().isEmpty());
    EXPECT_TRUE(preview().image().isNull());
    const QImage shown = preview().grab().toImage();
    // With no selection the whole grab must be black, so the pixel count equals width times
    // height.
    EXPECT_EQ(countPixels(shown, shown.rect(), isBlack), shown.width() * shown.height()) << "nothing selected: all black";
}

TEST_F(PreviewImageViewTest, AMissingFileIsMarkedAtThePicturesBottomRight) {
    const QImage missing = paintedPreview(plainPicture({160, 120}, Qt::white), false);
    // The picture fills about 195 x 146, centred: the badge sits in its bottom right corner only.
    EXPECT_GT(countPixels(missing, QRect(150, 110, 48, 38), isBadgeRed), 40);
    // The top-left part of the picture must hold no red, which keeps the badge to the bottom-right
    // corner.
    EXPECT_EQ(countPixels(missing, QRect(0, 0, 150, 110), isBadgeRed), 0);
    EXPECT_TRUE(isBlack(missing.pixel(0, 0))) << "the background is black";

    const QImage present = paintedPreview(plainPicture({160, 120}, Qt::white), true);
    EXPECT_EQ(countPixels(present, present.rect(), isBadgeRed), 0);
}

TEST_F(PreviewImageViewTest, APictureNarrowerThanTheMarkGetsNoBadge) {
    // Fitted into 148 px of height, the 4 x 200 picture is about 3 px wide, too narrow for the
    // mark.
    const QImage narrow = paintedPreview(plainPicture({4, 200}, Qt::white), false);
    EXPECT_EQ(countPixels(narrow, narrow.rect(), isBadgeRed), 0);
}

TEST_F(PreviewImageViewTest, ASmallPlaceholderIsEnlargedToTheBoundsLessTwoInOneDirection) {
    // 20 x 10 in 200 x 150: width-bound at 196 x 98, centred.
    const QImage shown = paintedPreview(plainPicture({20, 10}, Qt::white), true);
    const auto isWhite = [&](int x, int y) { return qGray(shown.pixel(x, y)) > 200; };
    // Worked fit: 196 x 98 centred in 200 x 150 spans x 2..197 and y 26..123, so 27 and 122 are
    // inside and 24 and 125 are outside.
    EXPECT_TRUE(isWhite(2, 75));
    EXPECT_TRUE(isWhite(197, 75));
    EXPECT_TRUE(isBlack(shown.pixel(1, 75)));
    EXPECT_TRUE(isBlack(shown.pixel(198, 75)));
    EXPECT_TRUE(isWhite(100, 27));
    EXPECT_TRUE(isWhite(100, 122));
    EXPECT_TRUE(isBlack(shown.pixel(100, 24)));
    EXPECT_TRUE(isBlack(shown.pixel(100, 125)));
}

TEST_F(PreviewImageViewTest, ADoubleClickPlaysTheSelectedItemAndASingleClickNothing) {
    select({items_[1]});
    // A single click must neither play the item nor change the selection.
    QTest::mouseClick(&preview(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(played_.empty());
    EXPECT_EQ(filelist().selectedObjects(), std::vector<ObjectRef>{items_[1]});
    QTest::mouseDClick(&preview(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(played_.size(), 1u);
    EXPECT_EQ(played_.front(), items_[1]);
}

TEST_F(PreviewImageViewTest, TheWheelStepsTheSharedSelectionByWholeNotches) {
    // A reference to the list's current order, so index 0 is the item that one notch up from index
    // 1 reaches.
    const std::vector<ObjectRef>& arranged = filelist().arrangedObjects();
    filelist().setSelectionIndexes({1});
    turnWheel(QPoint(0, 120));
    EXPECT_EQ(filelist().selectedObjects(), std::vector<ObjectRef>{arranged[0]}) << "one notch up: the previous item";

    // Wheel deltas add up until they reach a whole notch of 120: two steps of -60 make one step
    // down.
    turnWheel(QPoint(0, -60));
    EXPECT_EQ(filelist().selectionIndexes(), std::vector<int>{0}) << "half a notch moves nothing yet";
    turnWheel(QPoint(0, -60));
    EXPECT_EQ(filelist().selectionIndexes(), std::vector<int>{1}) << "two halves: one move down";

    turnWheel(QPoint(120, 0));
    EXPECT_EQ(filelist().selectionIndexes(), std::vector<int>{1}) << "horizontal movement does nothing";
}

}  // namespace
}  // namespace cinebrook::testing
