/*
 * Tests how the round-cornered thumbnail cell paints a row's thumbnail. The thumbnail is fitted
 * and centred inside the cell. A missing file gets a red mark at the bottom right when there is
 * room for it. Nothing is drawn outside the cell, and nothing at all without a thumbnail path.
 * Each test sets roles on a CellPainting row, paints the cell into a white picture and counts its
 * pixels. The first paint of a new or changed file shows a grey placeholder; thumbnailDecoded or
 * thumbnailsDecoded must succeed before the next paint is expected to show the picture.
 */
#include "CatalogueTestSupport.h"
#include "CellPainting.h"
#include "DecodedThumbnails.h"
#include "ItemRoles.h"
#include "RoundImageCell.h"
#include "RoundThumbnail.h"
#include "ThumbsExtension.h"

#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace cinebrook::testing {
namespace {

// The thresholds are loose so that scaled and antialiased edge pixels still count as blue.
bool isBlue(QRgb pixel) { return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60; }

class RoundImageCellTest : public FreshUserTest {
protected:
    // A thumbnail file of one solid blue.
    QString thumbnailOfSize(const QSize& size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // Each file is named after its size, so thumbnails of different sizes within one test do
        // not overwrite each other.
        const QString path = folder_.filePath(QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height()));
        EXPECT_TRUE(image.save(path));
        // The file is decoded ahead of time, so the first paint in a test already shows the
        // picture instead of the placeholder.
        EXPECT_TRUE(thumbnailDecoded(path));
        return path;
    }

    QTemporaryDir folder_;
    CellPainting row_;
    RoundImageCell cell_;
};

struct PlacementCase {
    QSize thumbnail;
    QRect expected;  // in a 64 x 64 cell at (10, 20)
};

class RoundImagePlacementTest : public RoundImageCellTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(RoundImagePlacementTest, ThumbnailIsFittedAndCentredInTheCell) {
    const PlacementCase& c = GetParam();
    row_.setData(thumbnailOfSize(c.thumbnail), itemRoles::thumbsPathRole);
    const QRect cellRect(10, 20, 64, 64);
    const QImage picture = row_.paint(cell_, QSize(100, 100), cellRect);
    const QRect& r = c.expected;
    // Uses integer halves: for 60 x 45 at (12, 29) the centre is (42, 51).
    const QPoint centre(r.left() + r.width() / 2, r.top() + r.height() / 2);
    // Just inside each edge the picture shows; just outside it does not.
    EXPECT_TRUE(isBlue(picture.pixel(centre)));
    // QRect::right and bottom are the last pixels inside, so one step in tests the edge from
    // inside and one step past tests just outside.
    EXPECT_TRUE(isBlue(picture.pixel(r.left() + 1, centre.y())));
    EXPECT_TRUE(isBlue(picture.pixel(r.right() - 1, centre.y())));
    EXPECT_TRUE(isBlue(picture.pixel(centre.x(), r.top() + 1)));
    EXPECT_TRUE(isBlue(picture.pixel(centre.x(), r.bottom() - 1)));
    EXPECT_TRUE(isWhite(picture.pixel(r.left() - 1, centre.y())));
    EXPECT_TRUE(isWhite(picture.pixel(r.right() + 1, centre.y())));
    EXPECT_TRUE(isWhite(picture.pixel(centre.x(), r.top() - 1)));
    EXPECT_TRUE(isWhite(picture.pixel(centre.x(), r.bottom() + 1)));
    // The frame is rounded: its very corners stay clear.
    EXPECT_FALSE(isBlue(picture.pixel(r.topLeft())));
    EXPECT_FALSE(isBlue(picture.pixel(r.bottomRight())));
    EXPECT_EQ(countMarkedOutside(picture, r), 0);
    // It fills the whole rectangle but for the rounded corners and their soft edges.
    const int area = r.width() * r.height();
    // 60 pixels are allowed for the four rounded corners and their blended edges.
    EXPECT_GE(countPixels(picture, r, isBlue), area - 60);
}

// Each thumbnail is scaled to fit a 60 x 60 square, 2 pixels inside the 64 x 64 cell, and then
// centred. 320 x 240 becomes 60 x 45 at x 10 + 2 = 12, y 20 + (64 - 45) / 2 = 29. 30 x 20 is
// enlarged to 60 x 40 at y 32. 100 x 400 becomes 15 x 60 at x 10 + (64 - 15) / 2 = 34.
INSTANTIATE_TEST_SUITE_P(Cases, RoundImagePlacementTest,
                         ::testing::Values(PlacementCase{{320, 240}, {12, 29, 60, 45}},
                                           PlacementCase{{30, 20}, {12, 32, 60, 40}},
                                           PlacementCase{{100, 400}, {34, 22, 15, 60}},
                                           PlacementCase{{60, 60}, {12, 22, 60, 60}}));

struct BadgeCase {
    int cellSide;
    bool fileMissing;
    bool badgeShown;
};

class RoundImageBadgeTest : public RoundImageCellTest, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(RoundImageBadgeTest, MissingFileGetsARedMarkAtTheBottomRightWhenThereIsRoom) {
    const BadgeCase& c = GetParam();
    row_.setData(thumbnailOfSize({320, 240}), itemRoles::thumbsPathRole);
    // Only this role varies between cases; the thumbnail is the same in each one.
    row_.setData(c.fileMissing, itemRoles::fileMissingRole);
    const QRect cellRect(0, 0, c.cellSide, c.cellSide);
    const QImage picture = row_.paint(cell_, cellRect.size(), cellRect);
    // The bottom-right quarter must hold red exactly when the case expects a mark, and the
    // top-left quarter never holds any.
    const QRect bottomRight(cellRect.center(), cellRect.bottomRight());
    EXPECT_EQ(countPixels(picture, bottomRight, isRedMark) > 0, c.badgeShown);
    EXPECT_EQ(countPixels(picture, QRect(cellRect.topLeft(), cellRect.center()), isRedMark), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundImageBadgeTest,
                         ::testing::Values(BadgeCase{64, true, true}, BadgeCase{64, false, false},
                                           BadgeCase{120, true, true},
                                           // A picture not wider than the mark plus 8 has no room for it.
                                           BadgeCase{14, true, false}));

TEST_F(RoundImageCellTest, WithoutAThumbnailNothingIsDrawn) {
    // The missing-file role alone draws no mark: without a thumbnail path every pixel stays white.
    row_.setData(true, itemRoles::fileMissingRole);
    const QRect cellRect(10, 10, 64, 64);
    const QImage picture = row_.paint(cell_, QSize(84, 84), cellRect);
    EXPECT_EQ(countPixels(picture, picture.rect(), [](QRgb pixel) { return !isWhite(pixel); }), 0);
}

TEST_F(RoundImageCellTest, NothingIsDrawnOutsideTheCell) {
    row_.setData(thumbnailOfSize({400, 300}), itemRoles::thumbsPathRole);
    row_.setData(true, itemRoles::fileMissingRole);
    // Both selection states are checked against the cell's bounds.
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        const QRect cellRect(20, 15, 50, 40);
        const QImage picture = row_.paint(cell_, QSize(90, 70), cellRect, selected);
        EXPECT_GT(countPixels(picture, cellRect, isBlue), 0);
        EXPECT_EQ(countMarkedOutside(picture, cellRect), 0);
    }
}

// What the cell drew when it read the thumbnail itself at each paint.
QImage paintedByReadingOnTheSpot(const QString& path, const QRect& cellRect, const QSize& pictureSize) {
    QImage picture(pictureSize, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // The reference reads the file synchronously with getThumbsImage and draws it through the same
    // roundThumbnail_ code, using the table's badge margin.
    roundThumbnail_::draw(painter, cellRect, roundThumbnail_::naturalPixmap(thumbsExtension_::getThumbsImage(path, false)), false,
                          roundThumbnail_::tableBadgeWidthMargin);
    return picture;
}

// Matches only exact 0x80 grey, so neither blue nor white counts as placeholder.
bool isPlaceholderGrey(QRgb pixel) { return qRed(pixel) == 0x80 && qGreen(pixel) == 0x80 && qBlue(pixel) == 0x80; }

struct ArrivalCase {
    const char* what;
    // A null QByteArray selects the solid blue picture; a non-null one is written to the file as
    // raw bytes.
    QByteArray contents;  // none: a solid blue 320 x 240 picture
};

void PrintTo(const ArrivalCase& c, std::ostream* out) { *out << c.what; }

class RoundImageArrivalTest : public RoundImageCellTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(RoundImageArrivalTest, APlaceholderAtOnceThenWhatReadingTheFileOnTheSpotDrew) {
    const QString path = folder_.filePath(QStringLiteral("thumbnail.png"));
    if (GetParam().contents.isNull()) {
        QImage image(QSize(320, 240), QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(path));
    } else {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().contents);
    }
    row_.setData(path, itemRoles::thumbsPathRole);
    const QRect cellRect(10, 20, 64, 64);
    // This paint happens before any decoding has finished, so only the placeholder may show.
    const QImage first = row_.paint(cell_, QSize(100, 100), cellRect);
    EXPECT_GT(countPixels(first, cellRect, isPlaceholderGrey), 0);
    EXPECT_EQ(countPixels(first, cellRect, isBlue), 0);

    ASSERT_TRUE(thumbnailsDecoded());
    // After decoding, the painting must equal the on-the-spot reading pixel for pixel, even for a
    // file that is not a picture.
    EXPECT_EQ(row_.paint(cell_, QSize(100, 100), cellRect), paintedByReadingOnTheSpot(path, cellRect, QSize(100, 100)));
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundImageArrivalTest,
                         ::testing::Values(ArrivalCase{"a picture", QByteArray()},
                                           ArrivalCase{"not a picture", QByteArray("not a PNG at all")}));

TEST_F(RoundImageCellTest, ANewFileTimeGivesTheNewPicture) {
    const QString path = thumbnailOfSize({320, 240});
    row_.setData(path, itemRoles::thumbsPathRole);
    const QRect cellRect(10, 20, 64, 64);
    EXPECT_GT(countPixels(row_.paint(cell_, QSize(100, 100), cellRect), cellRect, isBlue), 0);

    QImage red(QSize(320, 240), QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The time is moved a minute ahead so that it differs from the earlier one even when both
    // saves fall in the same second.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    // This paint meets the new file time; its own result is not checked, only the one after
    // decoding.
    row_.paint(cell_, QSize(100, 100), cellRect);
    ASSERT_TRUE(thumbnailsDecoded());
    const QImage after = row_.paint(cell_, QSize(100, 100), cellRect);
    EXPECT_EQ(countPixels(after, cellRect, isBlue), 0);
    // The new red fill is what isRedMark counts here.
    EXPECT_GT(countPixels(after, cellRect, isRedMark), 0);
}

}  // namespace
}  // namespace cinebrook::testing
